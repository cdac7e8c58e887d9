#include "ui/DatabaseFileDialog.h"

#include "settings/Settings.h"
#include "ui/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>

namespace {

// The names in the dialog's name box as the dialog reads them: several in
// double quotes ("a.db" "b.db"), else the whole text as one.
QStringList TypedNames(const QString& text)
{
    if (!text.contains(u'"'))
        return { text };
    QStringList names;
    const QStringList parts = text.split(u'"');
    for (qsizetype i = 1; i < parts.size(); i += 2)
        names << parts.at(i);
    return names;
}

} // namespace

QString DatabaseDialogFolder(const QString& settingsDir)
{
    const QString last = ReadLastDatabaseFolder(settingsDir);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

ProgramDatabasesHidden::ProgramDatabasesHidden(const QString& programDir, QObject* parent)
    : QSortFilterProxyModel(parent)
    , programDir_(programDir)
{
}

bool ProgramDatabasesHidden::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files)
        return true;
    const QString path = files->filePath(files->index(sourceRow, 0, sourceParent));
    return ProgramDatabaseRole(path, programDir_).isEmpty();
}

DatabaseFileDialog::DatabaseFileDialog(QWidget* parent, const QString& programDir, const QString& settingsDir,
    Purpose purpose, const QString& title, const QString& filter)
    : QFileDialog(parent, title)
    , programDir_(programDir)
{
    // The platform's dialog takes no proxy model: the Qt one can hide files.
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new ProgramDatabasesHidden(programDir, this));
    setNameFilter(filter);
    setDirectory(DatabaseDialogFolder(settingsDir));
    switch (purpose) {
    case Purpose::OpenSeveral:
        setFileMode(QFileDialog::ExistingFiles);
        break;
    case Purpose::OpenOne:
        setFileMode(QFileDialog::ExistingFile);
        break;
    case Purpose::Create:
        // The question about replacing a file is the build window's, in Russian.
        setAcceptMode(QFileDialog::AcceptSave);
        setDefaultSuffix(QStringLiteral("db"));
        setOption(QFileDialog::DontConfirmOverwrite);
        break;
    }
    if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // After the dialog's own handler, which this corrects.
        connect(nameBox, &QLineEdit::textChanged, this, [this, nameBox](const QString& text) {
            if (nameBox->hasFocus())
                SelectTypedFiles(text);
        });
    }
}

// While names are typed, Qt's dialog selects the files they name but, with a
// proxy model, compares list rows of the proxy with rows of its own model and
// so toggles the first file off and on at every key: of "a.db" "b.db" typed,
// one file came back. The selection is set to exactly the typed files here;
// names of files not there leave it empty, and the dialog then takes the text.
void DatabaseFileDialog::SelectTypedFiles(const QString& text)
{
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    const auto* files = qobject_cast<const QFileSystemModel*>(proxyModel()->sourceModel());
    if (!list || !files)
        return;
    QItemSelection typed;
    for (const QString& name : TypedNames(text)) {
        if (name.isEmpty())
            continue;
        const QModelIndex row = proxyModel()->mapFromSource(files->index(directory().absoluteFilePath(name)));
        if (row.isValid())
            typed.select(row, row);
    }
    list->selectionModel()->select(typed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList DatabaseFileDialog::Choose()
{
    if (exec() != QDialog::Accepted)
        return {};
    return selectedFiles();
}

// A hidden file can still be typed by name: it is refused here, before
// anything tries to read it as a sentence database.
void DatabaseFileDialog::accept()
{
    for (const QString& path : selectedFiles()) {
        const QString role = ProgramDatabaseRole(path, programDir_);
        if (role.isEmpty())
            continue;
        ShowError(this,
            QStringLiteral("Файл «%1» — %2 программы, а не база предложений.\nВыберите другую базу данных.")
                .arg(QDir::toNativeSeparators(path), role));
        return;
    }
    QFileDialog::accept();
}
