// The books rows of an indexing run on a real copy of sample.db: what a file's
// check and undo count as its own when rows of another book carry ids of its
// range (a run from elsewhere, or a shell that failed on them), and when a
// registered book counts as indexed.
#include "common/TestDictionary.h"
#include "common/TestSupport.h"
#include "database/SqliteDatabase.h"
#include "indexing/BookRows.h"

#include <gtest/gtest.h>

namespace {

class BookRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        database = program.NewDatabase("target.db");
        ASSERT_TRUE(db.Open(database).ok());
    }

    ProgramFolder program;
    QString database;
    SqliteDatabase db;
};

// A file of three sentences and four occurrences is registered; the shell
// stores two of its sentences and two occurrences, while another book's rows
// took the last sentence id of its range and an occurrence id in it. The check counts the file's
// own rows only, and the undo removes them and its books row, nothing else.
TEST_F(BookRowsTest, UndoAfterAFailedImportKeepsAnotherBooksRowsInTheSameIds)
{
    BookRows rows(db);
    ASSERT_TRUE(rows.ReadFirstIds().ok());
    ASSERT_TRUE(ExecSql(database,
        "insert into books (filename,title,filesize) values('/old.txt','old',5);"
        "insert into sequences values (1, 'Старое.', 1);"
        "insert into words values (1, 7, 7, 1)"));
    ASSERT_TRUE(rows.ReadFirstIds().ok());
    EXPECT_EQ(rows.nextSentenceId(), 2);
    EXPECT_EQ(rows.nextOccurrenceId(), 2);

    FileRows file;
    ASSERT_TRUE(rows.Register("/book.txt", "Книга", 40, 3, file).ok());
    file.occurrenceCount = 4;
    EXPECT_EQ(file.bookId, 2);
    EXPECT_EQ(file.firstSentenceId, 2);
    EXPECT_EQ(file.firstOccurrenceId, 2);
    ASSERT_TRUE(ExecSql(database,
        "insert into books (filename,title,filesize) values('/other.txt','other',9);"
        "insert into sequences values (2, 'Мама.', 2), (3, 'Мыла.', 2), (4, 'Чужое.', 3);"
        "insert into words values (2, 1, 1, 2), (3, 2, 2, 3), (4, 9, 9, 4)"));

    ArrivedRows arrived;
    ASSERT_TRUE(rows.CountArrived(file, arrived).ok());
    EXPECT_EQ(arrived.sentences, 2);
    EXPECT_EQ(arrived.occurrences, 2);
    EXPECT_EQ(ShortfallText(file, arrived), QStringLiteral("в базу попало предложений 2 из 3, слов 2 из 4"));

    ASSERT_TRUE(rows.Undo(file).ok());
    EXPECT_EQ(QueryRows(database, "select id, filename from books order by id"),
        (QStringList { "1|/old.txt", "3|/other.txt" }));
    EXPECT_EQ(QueryRows(database, "select * from sequences order by id"),
        (QStringList { "1|Старое.|1", "4|Чужое.|3" }));
    EXPECT_EQ(QueryRows(database, "select * from words order by id"), (QStringList { "1|7|7|1", "4|9|9|4" }));

    // A whole import: nothing is missing, and the next file's ids follow the file's.
    FileRows whole;
    ASSERT_TRUE(rows.ReadFirstIds().ok());
    ASSERT_TRUE(rows.Register("/whole.txt", "Целая", 12, 1, whole).ok());
    whole.occurrenceCount = 1;
    ASSERT_TRUE(ExecSql(
        database, "insert into sequences values (5, 'Кот спал.', 4); insert into words values (5, 3, 3, 5)"));
    ASSERT_TRUE(rows.CountArrived(whole, arrived).ok());
    EXPECT_EQ(ShortfallText(whole, arrived), QString());
    rows.Stored(whole);
    EXPECT_EQ(rows.nextSentenceId(), 6);
    EXPECT_EQ(rows.nextOccurrenceId(), 6);
}

// A registered book whose sentences are stored is indexed; one without any was
// left by a run killed before its import committed, unless the database
// stores -1 for every book (then nothing can tell) or its text has no sentence.
TEST_F(BookRowsTest, RegisteredBookCountsAsIndexedOnlyWhenItsSentencesCouldBeThere)
{
    const struct {
        const char* name;
        const char* rows;
        int sentenceCount;
        bool indexed;
    } cases[] = {
        { "its sentences stored", "insert into sequences values (1, 'Мама.', 1)", 2, true },
        { "another book's sentences only", "insert into sequences values (1, 'Чужое.', 2)", 2, false },
        { "no sentence at all", "", 2, false },
        { "book ids not kept", "insert into sequences values (1, 'Старое.', -1)", 2, true },
        { "nothing to import", "", 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ExecSql(database,
            "delete from sequences; delete from books;"
            "insert into books (id,filename,title,filesize) values(1,'/a.txt','a',1),"
            "(2,'/b.txt','b',1)"));
        ASSERT_TRUE(ExecSql(database, c.rows));
        BookRows rows(db);
        bool indexed = !c.indexed;
        ASSERT_TRUE(rows.IsIndexed(1, c.sentenceCount, indexed).ok());
        EXPECT_EQ(indexed, c.indexed);
    }
}

} // namespace
