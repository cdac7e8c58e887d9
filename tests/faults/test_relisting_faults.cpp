// Files listed again after they were indexed: the check for a registered file
// whose import never finished must not read the whole sentence table for each
// of them (on millions of sentences that took most of a second per file).
#include "FaultFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Bytes this process has read through read(2) and its kin so far (rchar).
qint64 BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Sentences of a file registered first, so that every later file's sentences
// lie behind them in the table.
bool AddEarlyBook(const QString& database, int sentences)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(database.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db,
               "begin; insert into books (filename,title,filesize) values('/gone/early.txt','early',1);",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(
               db, "insert into sequences (id, sequence, book_id) values(?, ?, 1)", -1, &insert, nullptr)
            == SQLITE_OK;
    const QByteArray text
        = QStringLiteral("Длинное раннее предложение, которое занимает место в таблице.").toUtf8();
    for (int id = 1; ok && id <= sentences; ++id) {
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TEST(RelistedFiles, AreSkippedWithoutReadingTheWholeSentenceTable)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("relisted.db"));
    ASSERT_TRUE(AddEarlyBook(database, 150000));
    QList<IndexingFile> files;
    for (int i = 0; i < 10; ++i)
        files << Listed(
            folder.WriteFile(QStringLiteral("texts/%1.txt").arg(i), SampleText(QString::number(i))));
    RecordingSteps first;
    RunIndexing(folder, database, files, first, dictionary);
    ASSERT_TRUE(first.status.ok() && first.messages.isEmpty()) << first.messages.join(u'\n').toStdString();

    const qint64 databaseBytes = QFileInfo(database).size();
    const qint64 before = BytesRead();
    RecordingSteps again;
    RunIndexing(folder, database, files, again, dictionary);
    const qint64 read = BytesRead() - before;

    ASSERT_GE(before, 0) << "/proc/self/io cannot be read here";
    EXPECT_TRUE(again.status.ok()) << again.status.message().toStdString();
    EXPECT_EQ(again.skipped.size(), files.size());
    EXPECT_LT(read, databaseBytes) << "re-listing " << files.size() << " files read " << read
                                   << " bytes of a database of " << databaseBytes;
}

// The shortcut must not make a registered file without sentences look done
// when files registered after it were imported: the killed run's file is
// indexed again, the others are skipped.
TEST(RelistedFiles, KilledRunsFileAmongIndexedOnesIsIndexedAgain)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    WORDS_CHECKER dictionary;
    FillFixtureDictionary(dictionary);
    const QString database = folder.NewDatabase(QStringLiteral("killed.db"));
    QList<IndexingFile> files;
    for (int i = 0; i < 3; ++i)
        files << Listed(
            folder.WriteFile(QStringLiteral("texts/%1.txt").arg(i), SampleText(QString::number(i))));
    RecordingSteps first;
    RunIndexing(folder, database, files, first, dictionary);
    ASSERT_TRUE(first.status.ok());
    // What a run killed before its import committed leaves: the registration alone.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                  "delete from words where sequence_id in (select id from sequences where book_id=2);"
                  "delete from sequences where book_id=2;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    RecordingSteps again;
    RunIndexing(folder, database, files, again, dictionary);
    EXPECT_TRUE(again.status.ok()) << again.status.message().toStdString();
    EXPECT_EQ(again.skipped, (QStringList { files[0].path, files[2].path }));
    EXPECT_EQ(StoredSentences(database, files[1].path), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

} // namespace
