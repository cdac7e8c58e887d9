// The index and compaction commands, on real database files.
#include "common/TestSupport.h"
#include "database/Maintenance.h"

#include <gtest/gtest.h>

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
}
