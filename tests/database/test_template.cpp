// New databases made from the template sample.db.
#include "common/TestSupport.h"
#include "database/Template.h"

#include <QFile>
#include <gtest/gtest.h>

// A template installed read-only still gives a database that takes rows.
TEST(CreateDatabaseFromTemplate, CopyIsAWritableDatabase)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString sample = folder.path("sample.db");
    ASSERT_TRUE(QFile::setPermissions(sample, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QString target = folder.path("new.db");

    const Status made = CreateDatabaseFromTemplate(sample, target);
    ASSERT_TRUE(made.ok()) << made.message().toStdString();
    EXPECT_EQ(folder.ReadFile("new.db"), folder.ReadFile("sample.db"));
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::WriteOwner);
    EXPECT_EQ(QueryNumber(target, "select count(*) from books"), 0);
}

// Nothing is overwritten and nothing is made from a missing template; the
// failure says why.
TEST(CreateDatabaseFromTemplate, RefusesWithAReason)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.WriteFile("existing.db", "keep me");
    const struct {
        const char* name;
        QString templatePath;
        QString target;
    } cases[] = {
        { "target exists", folder.path("sample.db"), existing },
        { "template missing", folder.path("absent.db"), folder.path("never.db") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status made = CreateDatabaseFromTemplate(c.templatePath, c.target);
        EXPECT_TRUE(made.failed());
        EXPECT_FALSE(made.message().isEmpty());
    }
    EXPECT_EQ(folder.ReadFile("existing.db"), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(folder.path("never.db")));
}
