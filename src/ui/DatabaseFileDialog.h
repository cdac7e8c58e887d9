#pragma once

#include "database/ProgramDatabases.h"

#include <QFileDialog>
#include <QSortFilterProxyModel>

// The file dialogs for sentence databases, shared by the main and the build
// window: they start where the user last used a database and keep the
// program's own databases beside it (the dictionary forms.db and the template
// sample.db) out of reach, since neither can be searched or written into.

// Where a database dialog starts: the folder of the database used last, if it
// is still there; else the user's Documents folder, else the home folder.
QString DatabaseDialogFolder(const QString& settingsDir);

// Leaves the program's own databases out of a file dialog's list.
class ProgramDatabasesHidden : public QSortFilterProxyModel {
public:
    explicit ProgramDatabasesHidden(const QString& programDir, QObject* parent = nullptr);

protected:
    // The source is the dialog's QFileSystemModel.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString programDir_; // constant after construction
};

// A Qt (not the platform's) dialog, so that the list can be filtered: it
// starts in DatabaseDialogFolder, shows the given "*.db" filter, hides the
// program's databases and refuses one typed by name with a short message.
class DatabaseFileDialog : public QFileDialog {
    Q_OBJECT
public:
    enum class Purpose { OpenSeveral, OpenOne, Create };

    DatabaseFileDialog(QWidget* parent, const QString& programDir, const QString& settingsDir,
        Purpose purpose, const QString& title, const QString& filter);

    // The chosen files; empty when cancelled.
    QStringList Choose();

public slots:
    void accept() override;

private:
    void SelectTypedFiles(const QString& text);

    QString programDir_;
};
