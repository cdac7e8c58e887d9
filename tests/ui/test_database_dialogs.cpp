// The database file dialogs of the main and the build window, offscreen: where
// they start, and that the program's own forms.db and sample.db are neither
// listed nor taken when typed.
#include "settings/Settings.h"
#include "ui/AppState.h"
#include "ui/DatabaseFileDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/TForm1.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kDictionary = QStringLiteral("словарь словоформ");
const QString kTemplate = QStringLiteral("шаблон новых баз данных");

class ErrorBoxes final : public MessageBoxHandler {
public:
    QStringList errors;
    void Information(QWidget*, const QString&, const QString&) override { }
    void Error(QWidget*, const QString& text, const QString&) override { errors << text; }
    bool Question(QWidget*, const QString&, const QString&, bool) override { return false; }
};

void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// What a fresh start offers: never the program's folder.
QStringList FirstFolders()
{
    return { QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath() };
}

// The names the dialog lists in folder, sorted, once its model has read the
// folder on a thread of its own and listed `expected` (given ten seconds).
QStringList Listed(const QFileDialog& dialog, const QString& folder, const QString& expected)
{
    const QAbstractProxyModel* proxy = dialog.proxyModel();
    const auto* files = qobject_cast<const QFileSystemModel*>(proxy ? proxy->sourceModel() : nullptr);
    if (!files)
        return { QStringLiteral("<no proxy over the file model>") };
    const auto names = [&] {
        QStringList listed;
        const QModelIndex root = proxy->mapFromSource(files->index(folder));
        for (int row = 0; row < proxy->rowCount(root); ++row)
            listed << proxy->index(row, 0, root).data().toString();
        listed.sort();
        return listed;
    };
    QElapsedTimer clock;
    clock.start();
    while (!names().contains(expected) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    return names();
}

class DatabaseDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid() && work.isValid());
        for (const char* name : { "forms.db", "sample.db", "mine.db", "notes.txt" })
            Touch(program.filePath(QString::fromLatin1(name)));
        SetMessageBoxHandler(&boxes);
    }
    void TearDown() override { SetMessageBoxHandler(nullptr); }

    QString Program(const char* name) const { return program.filePath(QString::fromLatin1(name)); }

    QTemporaryDir program;
    QTemporaryDir work;
    ErrorBoxes boxes;
};

TEST_F(DatabaseDialogsTest, ProgramDatabasesAreKnownHoweverTheyAreNamed)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString link = work.filePath("link");
    ASSERT_TRUE(QFile::link(program.path(), link));
    QDir().mkpath(Program("sub"));
    const struct {
        QString path;
        QString role;
    } cases[] = {
        { Program("forms.db"), kDictionary }, { Program("sample.db"), kTemplate },
        { Program("sub/../forms.db"), kDictionary },
        { link + QStringLiteral("/sample.db"), kTemplate }, // the same file through a link
        { Program("mine.db"), QString() },
        { Program("Forms.db"), QString() }, // another file where names have case
        { other.filePath("forms.db"), QString() }, // a dictionary elsewhere is no program file
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramDatabaseRole(c.path, program.path()), c.role) << c.path.toStdString();
    // Not there yet, they are still the program's: a new database of that name is refused too.
    EXPECT_EQ(ProgramDatabaseRole(other.filePath("sample.db"), other.path()), kTemplate);
}

// In the program's folder the list holds the user's database only: the
// proxy hides the two program files, the filter everything but "*.db".
TEST_F(DatabaseDialogsTest, DialogStartsInTheLastFolderAndHidesTheProgramFiles)
{
    ASSERT_TRUE(SaveLastDatabaseFolder(program.path(), Program("mine.db")).ok());
    DatabaseFileDialog dialog(nullptr, program.path(), program.path(),
        DatabaseFileDialog::Purpose::OpenSeveral, QStringLiteral("Открыть"),
        QStringLiteral("SQLite файлы (*.db)"));
    EXPECT_EQ(dialog.directory().absolutePath(), program.path());
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);

    EXPECT_EQ(Listed(dialog, program.path(), QStringLiteral("mine.db")), QStringList({ "mine.db" }));
}

TEST_F(DatabaseDialogsTest, ProgramDatabaseTypedByNameIsRefused)
{
    const struct {
        DatabaseFileDialog::Purpose purpose;
        QString typed;
        QString role;
    } cases[] = {
        { DatabaseFileDialog::Purpose::OpenSeveral, Program("forms.db"), kDictionary },
        { DatabaseFileDialog::Purpose::OpenOne, Program("sample.db"), kTemplate },
        { DatabaseFileDialog::Purpose::Create, QStringLiteral("sample"), kTemplate }, // ".db" is added
    };
    ASSERT_TRUE(SaveLastDatabaseFolder(program.path(), Program("mine.db")).ok());
    for (const auto& c : cases) {
        boxes.errors.clear();
        DatabaseFileDialog dialog(nullptr, program.path(), program.path(), c.purpose, QStringLiteral("База"),
            QStringLiteral("(*.db)"));
        dialog.selectFile(c.typed);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed.toStdString();
        ASSERT_EQ(boxes.errors.size(), 1) << c.typed.toStdString();
        EXPECT_TRUE(boxes.errors.first().contains(c.role)) << boxes.errors.first().toStdString();

        // Any other database is taken.
        dialog.selectFile(
            c.purpose == DatabaseFileDialog::Purpose::Create ? QStringLiteral("new") : Program("mine.db"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed.toStdString();
        EXPECT_EQ(boxes.errors.size(), 1);
    }
}

// Several names typed in quotes come back whole, as with Qt's plain dialog
// (its selection of typed names goes wrong through a proxy model).
TEST_F(DatabaseDialogsTest, SeveralNamesTypedAreAllTaken)
{
    for (const char* name : { "one.db", "two.db", "three.db" })
        Touch(work.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(SaveLastDatabaseFolder(program.path(), work.filePath("one.db")).ok());
    DatabaseFileDialog dialog(nullptr, program.path(), program.path(),
        DatabaseFileDialog::Purpose::OpenSeveral, QStringLiteral("Открыть"), QStringLiteral("(*.db)"));
    dialog.show();
    ASSERT_EQ(Listed(dialog, work.path(), QStringLiteral("two.db")).size(), 3);
    auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameBox, nullptr);
    nameBox->setFocus();
    QTest::keyClicks(nameBox, QStringLiteral("\"two.db\" \"one.db\" \"three.db\""));
    QTest::keyClick(nameBox, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.selectedFiles();
    chosen.sort();
    EXPECT_EQ(
        chosen, QStringList({ work.filePath("one.db"), work.filePath("three.db"), work.filePath("two.db") }));
}

// "Добавить" leaves the program's databases out of the list, and the next
// dialog starts where the last database added lies, while that folder exists.
TEST_F(DatabaseDialogsTest, MainWindowRemembersTheFolderOfTheLastDatabaseAdded)
{
    AppState state;
    auto window = std::make_unique<TForm1>(state, TForm1Options { program.path(), false });
    EXPECT_TRUE(FirstFolders().contains(DatabaseDialogFolder(program.path())))
        << DatabaseDialogFolder(program.path()).toStdString();

    const QString chosen = work.filePath("books/war.db");
    Touch(chosen);
    QStringList dialogAnswer = { Program("forms.db"), chosen };
    window->chooseDatabaseFiles = [&] { return dialogAnswer; };
    window->BitBtn9Click();
    ASSERT_EQ(window->ListBox1->count(), 1);
    EXPECT_EQ(window->ListBox1->item(0)->text(), QDir::toNativeSeparators(chosen));
    ASSERT_EQ(boxes.errors.size(), 1);
    EXPECT_TRUE(boxes.errors.first().contains(kDictionary)) << boxes.errors.first().toStdString();
    EXPECT_EQ(DatabaseDialogFolder(program.path()), work.filePath("books"));

    dialogAnswer = { Program("sample.db") }; // refused: the folder stays
    window->BitBtn9Click();
    EXPECT_EQ(window->ListBox1->count(), 1);
    EXPECT_EQ(DatabaseDialogFolder(program.path()), work.filePath("books"));

    // Once that folder is gone, the first folder again.
    ASSERT_TRUE(QDir(work.filePath("books")).removeRecursively());
    EXPECT_TRUE(FirstFolders().contains(DatabaseDialogFolder(program.path())));
}

} // namespace
