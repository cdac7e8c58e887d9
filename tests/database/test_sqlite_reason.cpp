// SQLite's English reasons get a Russian explanation in front.
#include "common/TestSupport.h"
#include "database/SqliteDatabase.h"
#include "database/SqliteReason.h"

#include <gtest/gtest.h>

// A known reason comes back as the Russian explanation, a space and the original text in
// parentheses; a reason the table does not know, and the empty one, come back unchanged.
TEST(ExplainSqliteReason, PutsTheRussianExplanationBeforeTheReason)
{
    // A reason may carry a name after its fixed words: "no such table: main.words" is explained,
    // while "no such tablespace" starts with the same letters and must stay as it is.
    const struct {
        const char* reason;
        const char* explained;
    } cases[] = {
        { "file is not a database", "файл не является базой предложений (file is not a database)" },
        { "unable to open database file",
            "файл базы не найден или недоступен (unable to open database file)" },
        { "no such table: main.words", "в файле нет таблицы базы предложений (no such table: main.words)" },
        { "database is locked", "база занята другой программой или построением базы (database is locked)" },
        { "disk I/O error", "ошибка чтения или записи на диске (disk I/O error)" },
        { "near \"x\": syntax error", "near \"x\": syntax error" },
        { "no such tablespace", "no such tablespace" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplainSqliteReason(QString::fromUtf8(c.reason)), QString::fromUtf8(c.explained))
            << c.reason;
}

// The reasons the program meets are the texts the table knows.
TEST(ExplainSqliteReason, KnowsWhatOpeningABadFileReports)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.WriteFile("text.db", "plain text, no database");
    for (const QString& path : { text, folder.path("missing.db") }) {
        SqliteDatabase db;
        ASSERT_FALSE(db.Open(path, SqliteDatabase::Mode::ReadOnly).ok());
        // An unknown reason would come back equal to lastError, so a difference shows that the
        // table holds the text this SQLite gives.
        EXPECT_NE(ExplainSqliteReason(db.lastError()), db.lastError()) << db.lastError().toStdString();
        EXPECT_TRUE(ExplainSqliteReason(db.lastError()).endsWith(" (" + db.lastError() + ")"));
    }
}
