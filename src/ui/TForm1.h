#pragma once

#include "dictionary/LOAD_WORDS_FORMS.h"
#include "search/DO_SEARCH.h"
#include "settings/Settings.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

struct AppState;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextDocument;
class StatisticsPanel;
class QTimer;
class ConcordanceView;
enum class MaintenanceCommand;

struct TForm1Options {
    QString programDir; // empty: the executable's folder
    bool startLoader = true; // tests fill the dictionary themselves
};

// The main window: database list, query box with options, results, word lists.
// It owns the application-wide state's life cycle: sets ProgramDir, restores the
// settings and starts the dictionary loader. The loader and the search job call
// its steps from their threads; each step runs on the UI thread while they wait.
class TForm1 : public QMainWindow, public LoaderSteps, public SearchSteps {
    Q_OBJECT
public:
    using Options = TForm1Options;

    explicit TForm1(AppState& state, Options options = Options(), QWidget* parent = nullptr);
    ~TForm1() override;

    // LoaderSteps and SearchSteps: callable from any thread. While the window
    // is being destroyed, the search steps leave it alone.
    void ShowDictionaryStatus(const QString& text) override;
    void ReportFailure(const QString& message) override;
    void Append(const QList<SearchFragment>& fragments) override;
    void Count(const LineTotals& totals) override;
    void Finish(int32_t fragmentsFound, int32_t searchesRun) override;

    // Returns when the running search has ended, running its steps meanwhile.
    void WaitForSearch();
    // The dictionary loader is still running: the program then ends without
    // waiting for it. A running search is stopped and waited for by the destructor.
    bool LoaderRunning() const;
    const SearchShared& searchShared() const { return shared_; }
    QString PanelText(int panel) const;
    // The fragments of the last search that have reached the result box, in order.
    const QList<SearchFragment>& lastFragments() const { return lastFragments_; }
    // The totals of the last search, one per query line and database, in the order they came.
    const QList<LineTotals>& lastTotals() const { return lastTotals_; }
    // What a search started now would be asked, read from the controls.
    SearchRequest ReadSearchRequest(const QStringList& queryLines) const;
    // Where the fragment at this point of Memo2's viewport comes from, as its
    // tooltip shows it; empty where there is no fragment.
    QString FragmentSourceAt(const QPoint& viewportPoint) const;
    // The text of a box with "\n" line breaks, nothing else changed.
    static QString BoxText(const QPlainTextEdit* box);

    // The controls, by the names the other windows and the tests use.
    QLabel* Image1;
    QGroupBox* GroupBox1; // "Базы данных"
    QGroupBox* GroupBox2; // "Поисковый запрос"
    QGroupBox* GroupBox3; // "Найденные предложения"
    QGroupBox* GroupBox4; // "Найденные слова"
    QGroupBox* GroupBox5; // "Не найденные слова"
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* ListBox3;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2; // the fragments, on the tab «Фрагменты»
    QTabWidget* ResultViews; // the views of the results: «Фрагменты», «Конкорданс» and «Статистика»
    ConcordanceView* Concordance; // one row per hit, on the tab «Конкорданс»
    QLabel* StaticText1;
    QLabel* EmptyListHint; // over the empty database list: how to make a first database
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QComboBox* ComboBox3; // "Лимит в запросах": a listed value or any typed in, 1 to 100 000
    QLabel* SampleLabel;
    QComboBox* SampleBox; // "Выборка:"
    QCheckBox* CheckBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BitBtn8;
    QPushButton* BitBtn9;
    QPushButton* BitBtn10;
    QPushButton* BitBtn11;
    QPushButton* BitBtn12; // "Экспорт", beside "Сохранить"
    StatisticsPanel* Statistics; // the tab «Статистика» of ResultViews
    std::array<QLabel*, 6> StatusPanels;
    QTimer* Timer2;

    // Menu items.
    QAction* OpenDatabaseItem;
    QAction* SaveItem;
    QAction* ExportItem; // "Экспорт результатов в CSV или XLSX…"
    QAction* TakeOverSettingsItem; // installed program only
    QAction* ExitItem;
    QAction* UndoItem; // "Отменить": brings back what "Удалить остальные" removed
    QAction* PasteItem;
    QAction* CopyItem;
    QAction* CreateDatabaseItem;
    QAction* N26;
    QAction* N27;
    QAction* N28;
    QAction* N29; // "Проверить базу данных"
    QAction* HelpItem;
    QAction* OnlineHelpItem;
    QAction* AboutItem;
    QAction* ErrorReportItem;
    QAction* ReviewItem;
    QAction* WriteAuthorItem;
    QAction* ContactFormItem;

    // The file dialogs, replaceable by tests. Empty result: cancelled.
    std::function<QStringList()> chooseDatabaseFiles;
    std::function<QString()> chooseResultsFile;
    std::function<QString()> chooseExportFile; // a name ending in .xlsx writes a workbook, else CSV
    std::function<QString()> choosePortableFolder;

signals:
    // A database just built has joined the list (AddBuiltDatabase).
    void builtDatabaseListed(const QString& path);

public slots:
    // Puts a database just built into the list unless it is there, and selects it.
    void AddBuiltDatabase(const QString& path);
    void BitBtn1Click(); // "Искать"
    void BitBtn2Click(); // "Очистить" the query box
    void BitBtn3Click(); // "Копировать"
    void BitBtn4Click(); // "Сохранить"
    void BitBtn5Click(); // "Очистить" the results
    void BitBtn6Click(); // "Удалить остальные"
    void BitBtn7Click(); // "Вставить"
    void BitBtn8Click(); // "Разбить на слова"
    void BitBtn9Click(); // "Добавить"
    void BitBtn10Click(); // "Удалить"
    void BitBtn11Click(); // "Очистить список"
    // "Экспорт": the fragments, or the concordance's rows in their order while it is shown.
    void ExportClick();
    void TakeOverSettingsClick(); // "Взять настройки переносимой копии…"
    void N26Click();
    void N27Click();
    void N28Click();
    void N29Click(); // "Проверить базу данных": each listed database against the dictionary
    void Timer2Timer();
    void ExitClick(); // "Выход": saves as closing does, then leaves the message loop
    void UndoClick(); // "Отменить"
    void AboutClick();
    void CreateDatabaseClick();
    // Shows the fragment of that hit sentence in the result box, or says in
    // the status bar why it is not there.
    void ShowHitFragment(int queryLineIndex, const QString& databasePath, int32_t sentenceId);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Memo1: Ctrl+Enter searches. Memo2's viewport: the source of the fragment under the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateDatabaseGroup();
    QWidget* CreateQueryGroup();
    QWidget* CreateResultsGroup();
    QWidget* CreateWordGroups();
    void CreateMenus();
    void CreateStatusBar();
    void SetTabOrder();
    void ShowLoadingProgress();
    void RestoreSavedState();
    Status SaveState();
    void RunMaintenanceCommand(MaintenanceCommand command);
    bool RefuseProgramDatabase(const QString& path);
    bool ConfirmReplacingFile(const QString& path);
    void DropRemovedResults();
    void ShowEmptyListHint();
    void StopSearch();
    void SetPanelText(int panel, const QString& text);
    int FragmentIndexAt(const QPoint& viewportPoint) const;
    void ShowSourceInPanel(const QPoint& viewportPoint);
    bool ConcordanceShown() const;
    void ResultViewChanged();
    // In the fragment view, its hit sentence selected; false when the box no
    // longer holds it ("Очистить", "Удалить остальные").
    bool ShowFragment(int index);

    AppState& state_;
    SearchShared shared_;
    std::unique_ptr<DO_SEARCH> search_; // the last search job, replaced by every search
    DictionarySizes restoredSizes_; // what the settings held at start-up
    SavedTextEncoding queryEncoding_ = SavedTextEncoding::System;
    SavedTextEncoding databasesEncoding_ = SavedTextEncoding::System;
    bool queryUnreadable_ = false; // the saved list existed but could not be read
    bool databasesUnreadable_ = false;
    bool exiting_ = false;
    bool maintenanceRunning_ = false;
    bool dictionaryStatusShown_ = false;
    QTimer* loadingTimer_ = nullptr;
    bool closing_ = false; // set by the destructor: the search steps no longer touch the window
    std::array<QString, 6> panelTexts_; // in full; a panel shows what fits
    // The last search's fragments: written on the UI thread.
    QList<SearchFragment> lastFragments_;
    QList<LineTotals> lastTotals_; // for the export's sheet «Итоги»
    // The result box's document as "Удалить остальные" found it, for "Отменить";
    // resultsOwner_ owned it in the box.
    std::unique_ptr<QTextDocument> removedResults_;
    QObject* resultsOwner_ = nullptr;
};

// Tahoma 8 where it exists, else a font of similar width with Cyrillic.
QFont ProgramFont();
