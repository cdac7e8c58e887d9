// The index and compaction commands, on real database files.
#include "common/TestSupport.h"
#include "database/Maintenance.h"
#include "database/SqliteDatabase.h"

#include <gtest/gtest.h>

// One call gets a path for each outcome in mixed order, so the test also shows that one bad path
// does not stop the later ones. A folder counts as missing, and the missing list keeps the order
// in which the paths were given.
TEST(MaintenanceReport, SortsDatabasesByOutcome)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString good = folder.NewDatabase("good.db");
    const QString text = folder.WriteFile("text.db", "plain text");
    const QString missing = folder.path("missing.db");
    const MaintenanceReport report
        = RunMaintenance(MaintenanceCommand::CreateIndexes, { missing, text, good, folder.dir() });
    EXPECT_EQ(report.processed, QStringList({ good }));
    EXPECT_EQ(report.failed, QStringList({ text }));
    EXPECT_EQ(report.missing, QStringList({ missing, folder.dir() }));
    // This has to be an ASSERT: first() on an empty list in the next check would not be valid.
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_TRUE(report.failures.first().message().contains(text));
}

TEST(Maintenance, FailureNamesTheDatabaseAndKeepsSqlitesReason)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.WriteFile("text.db", "plain text");
    const QString noWords = folder.NewDatabase("no-words.db");
    // Confirms that the copy can be read before its table is dropped, so the later failure comes
    // from the drop and not from a bad copy.
    ASSERT_EQ(QueryRows(noWords, "select 1").value(0), "1");
    {
        // The inner block destroys this connection before the maintenance commands open the same
        // file.
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(noWords).ok());
        ASSERT_TRUE(db.Exec("drop table words").ok());
    }
    // The full message is the connect error, the path and the reason, joined by line breaks, and
    // it is compared exactly.
    const QString prefix = QString::fromUtf8(kMaintenanceConnectError) + "\n";
    const struct {
        QString path;
        MaintenanceCommand command;
        QString reason;
    } cases[] = {
        { text, MaintenanceCommand::CreateIndexes,
            "файл не является базой предложений (file is not a database)" },
        { text, MaintenanceCommand::Compact, "файл не является базой предложений (file is not a database)" },
        { noWords, MaintenanceCommand::CreateIndexes,
            "в файле нет таблицы базы предложений (no such table: main.words)" },
    };
    for (const auto& c : cases) {
        const Status done = RunMaintenanceOn(c.command, c.path);
        EXPECT_TRUE(done.failed()) << c.path.toStdString();
        EXPECT_EQ(done.message(), prefix + c.path + "\n" + c.reason);
    }
    // Dropping indexes that do not exist is no failure, even without the table.
    EXPECT_TRUE(RunMaintenanceOn(MaintenanceCommand::DropIndexes, noWords).ok());
}

// The search's statement for one word must be answered from the index alone, in
// sentence order: no table lookups and no sort per occurrence.
TEST(Maintenance, CreatedIndexesCoverTheSearchStatements)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.NewDatabase("indexed.db");
    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::CreateIndexes, path).ok());
    const struct {
        const char* sql;
        const char* index;
    } cases[] = {
        { "explain query plan select sequence_id from words where form_id= 7 group by sequence_id limit "
          "0,100000",
            "words_form_id" },
        { "explain query plan select sequence_id from words where initform_id= 7 group by sequence_id "
          "limit 0,100000",
            "words_initform_id" },
    };
    // "explain query plan" describes the query without running it, so no row with form 7 is
    // needed. A covering index holds every column the statement reads; "TEMP B-TREE" would mean
    // that the group by needs its own sorting instead of taking sequence_id in index order.
    for (const auto& c : cases) {
        const QString plan = QueryRows(path, c.sql).join('\n');
        EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX %1").arg(c.index)))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
    }
    // Dropping removes both by their names.
    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::DropIndexes, path).ok());
    // In LIKE the underscore matches any one character, so the pattern covers both index names
    // tested above. QueryRows returns text, hence the "0".
    EXPECT_EQ(
        QueryRows(path, "select count(*) from sqlite_master where type='index' and name like 'words_%'"),
        QStringList({ "0" }));
}
