// strofalin-cli index as a script runs it: its own program folder with a tiny
// forms.db, output on standard error, the exit status.
#include "IndexingFixtures.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

bool MakeFormsDb(const QString& path)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db,
               "create table forms (id integer primary key, word text, initform_id integer);"
               "insert into forms values (10, 'мама', 10), (20, 'мыла', 21), (30, 'раму', 31);",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

class IndexCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(QFile::copy(STROFALIN_CLI_PATH, program.path("strofalin-cli")));
        ASSERT_TRUE(MakeFormsDb(program.path("forms.db")));
        text = program.WriteFile("texts/a.txt", Utf8WithBom("Мама мыла раму. Кот спал."));
    }

    // Runs the command; its standard error lands in errors. With a file name,
    // standard error goes to that file in the program folder instead, and the
    // command runs in a process group of its own, as a terminal starts it.
    int Run(const QStringList& arguments, const QString& errorFile = {})
    {
        QProcess process;
        process.setProgram(program.path("strofalin-cli"));
        process.setArguments(QStringList { "index" } + arguments);
        process.setWorkingDirectory(program.dir());
        if (!errorFile.isEmpty()) {
            process.setStandardErrorFile(program.path(errorFile));
            process.setChildProcessModifier([] { ::setpgid(0, 0); });
        }
        process.start();
        process.waitForFinished(-1);
        errors = errorFile.isEmpty() ? QString::fromUtf8(process.readAllStandardError())
                                     : QString::fromUtf8(program.ReadFile(errorFile));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    ProgramFolder program;
    QString text;
    QString errors;
};

TEST_F(IndexCommand, IndexesReportsFailuresAndSkipsWhatIsDone)
{
    const QString database = program.path("new.db");
    const QString missing = program.path("texts/missing.txt");
    EXPECT_EQ(Run({ "--new", database, text, missing }), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("[1/2] " + text)) << errors.toStdString();
    EXPECT_TRUE(errors.contains(missing)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Предложений: 2, Слов: 3")) << errors.toStdString();
    EXPECT_TRUE(errors.trimmed().endsWith("Задание выполнено")) << errors.toStdString();
    EXPECT_EQ(QueryRows(database, "select id, sequence, book_id from sequences"),
        (QStringList { "1|Мама мыла раму.|1", "2|Кот спал.|1" }));
    EXPECT_EQ(QueryRows(database, "select id, form_id, initform_id, sequence_id from words"),
        (QStringList { "1|10|10|1", "2|20|21|1", "3|30|31|1" }));

    // A relative path is registered as the same absolute path, so it is skipped.
    EXPECT_EQ(Run({ database, "texts/a.txt" }), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Файл уже проиндексирован: " + text)) << errors.toStdString();
    EXPECT_EQ(QueryNumber(database, "select count(*) from books"), 1);
}

TEST_F(IndexCommand, RefusesWhatItCannotDoWithoutTouchingFiles)
{
    const QString existing = program.NewDatabase("existing.db");
    const QByteArray before = program.ReadFile("existing.db");
    EXPECT_EQ(Run({ "--new", existing, text }), 2);
    EXPECT_EQ(program.ReadFile("existing.db"), before);

    EXPECT_EQ(Run({ program.path("absent.db"), text }), 2);
    EXPECT_FALSE(QFile::exists(program.path("absent.db")));
    EXPECT_EQ(Run({ "--bogus" }), 2);
    EXPECT_EQ(Run({}), 2);

    QFile::remove(program.path("forms.db"));
    EXPECT_EQ(Run({ existing, text }), 1);
    EXPECT_EQ(QueryNumber(existing, "select count(*) from books"), 0);
}

// Ctrl+C at the terminal while the first of two files is imported: the whole
// process group gets SIGINT. The import in hand must go through untouched, the
// second file must be left for later, and the run must say it was interrupted.
TEST_F(IndexCommand, CtrlCFinishesTheFileInHandAndReportsTheStop)
{
    const QString second = program.WriteFile("texts/b.txt", Utf8WithBom("Мама спала."));
    // The shell stands in for the terminal once: it signals the command's group
    // and goes on with the import when the command has taken the stop request
    // (or after a minute, so that a fault fails the test instead of hanging it).
    ASSERT_TRUE(program.ReplaceShell(
        "if [ ! -e signalled ]; then\n"
        "  touch signalled\n"
        "  kill -INT -$PPID\n"
        "  i=0\n"
        "  while [ $i -lt 600 ] && ! grep -q 'stopping after the file in hand' cli.err; do\n"
        "    sleep 0.1; i=$((i + 1))\n"
        "  done\n"
        "fi\n"
        "exec \"$REAL\" \"$@\""));
    const QString database = program.path("new.db");

    EXPECT_EQ(Run({ "--new", database, text, second }, "cli.err"), 130) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Файлов: 1 из 2")) << errors.toStdString();
    EXPECT_TRUE(errors.trimmed().endsWith("Задание прервано: обработано файлов 1 из 2"))
        << errors.toStdString();
    EXPECT_EQ(QueryRows(database, "select filename from books"), QStringList { text });
    EXPECT_EQ(QueryRows(database, "select id, sequence, book_id from sequences"),
        (QStringList { "1|Мама мыла раму.|1", "2|Кот спал.|1" }));
    EXPECT_EQ(QueryNumber(database, "select count(*) from words"), 3);
}

} // namespace
