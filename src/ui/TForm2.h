#pragma once

#include "common/Status.h"
#include "ui/TForm3.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

struct AppState;
class ClickableBanner;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QTableWidget;
class StatusPanels;

// The build window: collects the text files to index and chooses the sentence
// database that receives them; the progress window then runs the job over the
// files and the database it is handed (it is modal, so the table stays as it was).
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(AppState& state, QWidget* parent = nullptr);

    // The file rows as the indexing job reads them. The empty table is one row
    // with an empty path; a table may also have no row at all.
    int FileRowCount() const;
    QString FilePath(int row) const;
    qint64 FileSize(int row) const; // in bytes, as read when the row was added
    bool IsTableEmpty() const;
    // Every file row, in table order, as the job's file list.
    QList<IndexingFile> Files() const;
    // What the progress window is handed for a run into databasePath.
    IndexingSetup SetupFor(const QString& databasePath) const;

    // What the buttons do once their dialogs have answered.
    void AddFiles(const QStringList& paths);
    void AddDirectory(const QString& directory, const QString& mask);
    void RemoveSelectedRows();
    void ClearTable();
    // Each returns the run's outcome, or nothing when no run was started (a
    // refused or cancelled choice).
    std::optional<IndexingOutcome> IndexIntoExisting(const QString& databasePath);
    std::optional<IndexingOutcome> CreateNewDatabase(const QString& chosenName);

    QTableWidget* StringGrid1 = nullptr;
    StatusPanels* StatusBar1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // add to an existing database
    QPushButton* BitBtn2 = nullptr; // create a new database
    QPushButton* BitBtn3 = nullptr; // add files
    QPushButton* BitBtn4 = nullptr; // add a directory
    QPushButton* BitBtn5 = nullptr; // remove from the list
    QPushButton* BitBtn6 = nullptr; // clear the table
    QPushButton* BitBtn7 = nullptr; // close
    // "Ограничить длину предложений (300 символов, 30 слов)" and "Только слова
    // из словаря", each remembered in Strofalin.ini.
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    bool CappedSentences() const;
    bool DictionaryWordsOnly() const;
    QMenuBar* MainMenu1 = nullptr;

    // The database dialogs of the two database buttons, replaceable by tests.
    // Empty result: cancelled.
    std::function<QString()> chooseExistingDatabase;
    std::function<QString()> chooseNewDatabase;
    // Scans a directory tree for "Добавить каталог"; the real one shows the
    // running count with a "Стоп" button. Tests give their own.
    std::function<Status(const QString& directory, const QString& mask, QStringList& paths)> scanDirectory;

    // More files than this found by one scan are added only after a question.
    static constexpr int kFilesWithoutQuestion = 10000;

private:
    void BuildLayout();
    QWidget* BuildFileListGroup();
    QWidget* BuildBottomRow();
    void BuildMenu();
    void SetUpTable();

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    bool RefuseWithoutDictionary();
    bool RefuseEmptyTable();
    bool RefuseProgramFile(const QString& databasePath);
    bool ConfirmReplacing(const QString& path);
    void RememberFolderOf(const QString& databasePath);
    QString ChooseExistingDatabase();
    QString ChooseNewDatabase();

    void FillRow(int row, const QString& path);
    void SetCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    void UpdateStatus();
    IndexingOutcome RunProgressWindow(const QString& databasePath);
    void CheckBox1Click(bool checked);
    void CheckBox2Click(bool checked);

    AppState& state_;
    ClickableBanner* Image1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
};
