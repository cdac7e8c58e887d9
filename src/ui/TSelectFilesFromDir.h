#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;

// The directory picker: a drive, a directory in it and a file mask. Created once,
// so the choice stays as the user left it from one showing to the next.
class TSelectFilesFromDir : public QDialog {
    Q_OBJECT
public:
    // settingsFile: where the last folder chosen is remembered between runs
    // (none: the home folder every time).
    explicit TSelectFilesFromDir(QWidget* parent = nullptr, QString settingsFile = QString());

    // Set by "OK", cleared by "Отмена" and by any other way of closing.
    bool Accepted() const;
    QString Directory() const { return directory_; }
    QString Mask() const;

    // Makes path the current directory (and its volume the current drive).
    void SetDirectory(const QString& path);

    QLineEdit* PathEdit = nullptr; // a folder typed or pasted; Enter goes there
    QComboBox* DriveComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr; // OK
    QPushButton* Button2 = nullptr; // Отмена

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillDrives();
    void ShowDrive(int index);
    void FillDirectoryList();
    void OpenEntry(QListWidgetItem* item);
    void Button1Click();
    bool GoToTypedPath();
    void RememberDirectory();

    QString directory_;
    const QString settingsFile_;
    QCheckBox* CheckBox1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};
