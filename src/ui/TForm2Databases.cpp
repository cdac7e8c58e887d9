// The build window's two database buttons: which database receives the files,
// and the checks that keep the program's own files and other data safe.
#include "database/Template.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "settings/Settings.h"
#include "text/FilePaths.h"
#include "ui/AppState.h"
#include "ui/DatabaseFileDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/TForm2.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kDatabaseFilter = QStringLiteral("Базы данных SQLite (*.db)");

} // namespace

void TForm2::BitBtn1Click()
{
    if (RefuseWithoutDictionary() || RefuseEmptyTable())
        return;
    const QString path = chooseExistingDatabase();
    if (!path.isEmpty())
        IndexIntoExisting(path);
}

void TForm2::BitBtn2Click()
{
    if (RefuseWithoutDictionary() || RefuseEmptyTable())
        return;
    const QString name = chooseNewDatabase();
    if (!name.isEmpty())
        CreateNewDatabase(name);
}

QString TForm2::ChooseExistingDatabase()
{
    return DatabaseFileDialog(this, state_.ProgramDir, state_.SettingsDir, DatabaseFileDialog::Purpose::OpenOne,
        QStringLiteral("Добавить в существующую базу данных"), kDatabaseFilter)
        .Choose()
        .value(0);
}

// The dialog adds ".db" to a name typed without it, so that what it checks is
// the file that will be made; the question about replacing is asked afterwards
// by CreateNewDatabase, in Russian, for every way a name can arrive.
QString TForm2::ChooseNewDatabase()
{
    return DatabaseFileDialog(this, state_.ProgramDir, state_.SettingsDir, DatabaseFileDialog::Purpose::Create,
        QStringLiteral("Создать новую базу данных"), kDatabaseFilter)
        .Choose()
        .value(0);
}

bool TForm2::RefuseWithoutDictionary()
{
    if (state_.dictionary.IsReady())
        return false;
    ShowInformation(this, DictionaryNotReadyMessage(state_.loader));
    return true;
}

// A run over the empty table would only report that it could not read a blank name.
bool TForm2::RefuseEmptyTable()
{
    if (!IsTableEmpty() && FileRowCount() > 0)
        return false;
    ShowInformation(
        this, QStringLiteral("Список файлов пуст.\nДобавьте файлы или каталог, затем выберите базу данных."));
    return true;
}

// The template of new databases and the dictionary live beside the program and
// are no sentence databases to write into: a text indexed into sample.db would
// start every later new database.
bool TForm2::RefuseProgramFile(const QString& databasePath)
{
    const QString refusal = ProgramDatabaseWriteRefusal(databasePath, state_.ProgramDir);
    if (refusal.isEmpty())
        return false;
    ShowError(this, refusal);
    return true;
}

// The next database dialog starts there; a failed write loses nothing else.
void TForm2::RememberFolderOf(const QString& databasePath)
{
    SaveLastDatabaseFolder(state_.SettingsDir, databasePath).IgnoreError();
}

bool TForm2::ConfirmReplacing(const QString& path)
{
    return AskYesNo(this,
        QStringLiteral("Файл «%1» уже существует.\nЗаменить его новой пустой базой данных? Всё, что в нём "
                       "хранится, будет удалено.")
            .arg(QDir::toNativeSeparators(path)),
        QStringLiteral("Замена файла"));
}

std::optional<IndexingOutcome> TForm2::IndexIntoExisting(const QString& databasePath)
{
    if (RefuseProgramFile(databasePath))
        return std::nullopt;
    RememberFolderOf(databasePath);
    return RunProgressWindow(databasePath);
}

std::optional<IndexingOutcome> TForm2::CreateNewDatabase(const QString& chosenName)
{
    const QString path = WithExtension(chosenName, QStringLiteral(".db"));
    if (RefuseProgramFile(path))
        return std::nullopt;
    if (QFileInfo::exists(path)) {
        if (!ConfirmReplacing(path))
            return std::nullopt;
        QFile::remove(path);
    }
    if (QFileInfo::exists(path)) {
        ShowInformation(this, QStringLiteral("Ошибка удаления файла"));
        return std::nullopt;
    }
    RememberFolderOf(path);
    // A failed copy is reported by the progress window, which finds no database.
    CreateDatabaseFromTemplate(state_.ProgramFile(QStringLiteral("sample.db")), path).IgnoreError();
    return RunProgressWindow(path);
}
