// strofalin-cli index as a script runs it: its own program folder with a tiny
// forms.db, output on standard error, the exit status.
#include "IndexingFixtures.h"
#include "common/TestDictionary.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

bool MakeFormsDb(const QString& path)
{
    return WriteFormsDb(path, "create table forms (id integer primary key, word text, initform_id integer)",
        { { 10, "мама", 10 }, { 20, "мыла", 21 }, { 30, "раму", 31 } });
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

    // Runs the command; its standard error lands in errors.
    int Run(const QStringList& arguments)
    {
        QProcess process;
        process.setProgram(program.path("strofalin-cli"));
        process.setArguments(QStringList { "index" } + arguments);
        process.setWorkingDirectory(program.dir());
        process.start();
        process.waitForFinished(-1);
        errors = QString::fromUtf8(process.readAllStandardError());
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

} // namespace
