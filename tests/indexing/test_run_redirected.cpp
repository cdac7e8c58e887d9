/*
 * Feeds small SQL scripts to the real sqlite3 shell through RunRedirected, then checks the
 * returned outcome and the two files that caught the streams. The file names run against habit:
 * temp.out receives the shell's error text and temp.err its query results, so an empty temp.out
 * means the shell had no complaint. Each test builds its own ProgramFolder and database.
 */
#include "IndexingFixtures.h"
#include "indexing/RunRedirected.h"

#include <gtest/gtest.h>

namespace {

// The shell reports its database path and reads a file relative to its working
// directory, so one run shows the argument, the folder and both streams.
TEST(RunRedirected, PassesOneIntactArgumentAndSeparatesTheStreams)
{
    ProgramFolder program;
    ASSERT_TRUE(program.isValid());
    for (const QString& name :
        { QStringLiteral("plain.db"), QStringLiteral("with space/a \"quoted\" name.db"),
            QStringLiteral("-starts-with-dash.db"), QStringLiteral("имя базы.db") }) {
        SCOPED_TRACE(name.toStdString());
        const QString database = program.NewDatabase(name);
        program.WriteFile("marker.txt", "here");
        program.WriteFile("script.sql",
            "select file from pragma_database_list where name='main';\n"
            "select readfile('marker.txt');\n"
            "select * from no_such_table;\n");
        // The program folder's path is absolute, so even a leading "-" in the
        // name cannot reach the shell as an option.
        const RunOutcome outcome = RunRedirected(program.path("sqlite3"), { database }, program.dir(),
            program.path("script.sql"), program.path("temp.out"), program.path("temp.err"));
        EXPECT_TRUE(outcome.started);
        EXPECT_FALSE(outcome.crashed);
        // Compared whole: a path split at its space or stripped of its quotes would change the
        // first line, and another working folder would lose "here". The failing third statement
        // adds nothing to this stream.
        EXPECT_EQ(QString::fromUtf8(program.ReadFile("temp.err")), database + "\nhere\n");
        EXPECT_TRUE(program.ReadFile("temp.out").contains("no such table"))
            << program.ReadFile("temp.out").constData();
    }
}

TEST(RunRedirected, MissingInputIsCreatedEmptyAndOldOutputReplaced)
{
    ProgramFolder program;
    ASSERT_TRUE(program.isValid());
    const QString database = program.NewDatabase("t.db");
    // Both files start with text because an empty script prints nothing: if a run appended or left
    // them alone, the old words would still be there below.
    program.WriteFile("temp.out", "old error text");
    program.WriteFile("temp.err", "old output text");
    const RunOutcome outcome = RunRedirected(program.path("sqlite3"), { database }, program.dir(),
        program.path("absent.sql"), program.path("temp.out"), program.path("temp.err"));
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitCode, 0);
    // The run itself creates the absent script, so the shell meets end of input at once and exits
    // with 0.
    EXPECT_TRUE(QFile::exists(program.path("absent.sql")));
    EXPECT_EQ(program.ReadFile("absent.sql"), QByteArray());
    EXPECT_TRUE(QFile::exists(program.path("temp.out")));
    EXPECT_EQ(program.ReadFile("temp.out"), QByteArray());
    EXPECT_EQ(program.ReadFile("temp.err"), QByteArray());
}

TEST(RunRedirected, ReportsExitStatusAndAProgramThatCannotStart)
{
    ProgramFolder program;
    ASSERT_TRUE(program.isValid());
    const QString database = program.NewDatabase("t.db");
    // With .bail on the shell stops at the bad table. Without it "select 1" would still run and
    // temp.err would hold "1" instead of being empty.
    program.WriteFile("bail.sql", ".bail on\nselect * from no_such_table;\nselect 1;\n");
    const RunOutcome failed = RunRedirected(program.path("sqlite3"), { database }, program.dir(),
        program.path("bail.sql"), program.path("temp.out"), program.path("temp.err"));
    EXPECT_TRUE(failed.started);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_EQ(program.ReadFile("temp.err"), QByteArray());

    // A program that cannot start is told apart by started and error; exitCode is not consulted.
    const RunOutcome missing = RunRedirected(program.path("no-such-program"), { database }, program.dir(),
        program.path("bail.sql"), program.path("temp.out"), program.path("temp.err"));
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.isEmpty());
}

} // namespace
