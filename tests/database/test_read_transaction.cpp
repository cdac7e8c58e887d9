// When a read transaction takes the file's lock, seen from a second connection
// that tries to write.
#include "common/TestSupport.h"
#include "database/SqliteDatabase.h"

#include <gtest/gtest.h>

namespace {

// Whether a second connection can write the database right now.
bool WriterGetsIn(const QString& path)
{
    SqliteDatabase writer;
    if (!writer.Open(path).ok())
        return false;
    writer.SetBusyTimeout(0);
    return writer.Exec(QStringLiteral("insert into books (filename) values ('x.txt')")).ok();
}

} // namespace

TEST(SqliteReadTransaction, HoldsTheLockFromWhenItSays)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.NewDatabase(QStringLiteral("reader.db"));
    const struct {
        const char* name;
        SqliteReadTransaction::Lock lock;
        bool writerBeforeFirstRead;
    } cases[] = {
        { "at first read", SqliteReadTransaction::Lock::AtFirstRead, true },
        { "now", SqliteReadTransaction::Lock::Now, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDatabase reader;
        ASSERT_TRUE(reader.OpenReadOnlyUnread(path).ok());
        {
            SqliteReadTransaction read(reader, c.lock);
            EXPECT_EQ(WriterGetsIn(path), c.writerBeforeFirstRead);
            SqliteStatement count(reader, QStringLiteral("select count(*) from books"));
            ASSERT_TRUE(count.Step()) << count.error().toStdString();
            count.Reset();
            EXPECT_FALSE(WriterGetsIn(path)) << "a reader inside its transaction keeps writers out";
        }
        EXPECT_TRUE(WriterGetsIn(path)) << "the lock ends with the transaction";
    }
}

// Opened unread, a file that is not a database fails at its first statement,
// with SQLite's reason; inside a transaction taken at once as well.
TEST(SqliteDatabase, OpenedUnreadTellsANonDatabaseAtTheFirstStatement)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.WriteFile("notes.db", QByteArray(4096, 'x'));
    SqliteDatabase db;
    ASSERT_TRUE(db.OpenReadOnlyUnread(path).ok());
    SqliteReadTransaction read(db, SqliteReadTransaction::Lock::Now);
    SqliteStatement statement(db, QStringLiteral("select count(*) from sequences"));
    EXPECT_FALSE(statement.ok());
    EXPECT_TRUE(statement.error().contains(QStringLiteral("not a database"))) << statement.error().toStdString();
}
