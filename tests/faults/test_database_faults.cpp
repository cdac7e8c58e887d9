// Sentence databases that are locked, not databases, without tables, read-only
// or on a full disk.
#include "FaultFixtures.h"
#include "search/DO_SEARCH.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every test gets its own program folder, a filled dictionary and one sample text. A failed
// assertion in SetUp keeps the test body from running.
class DatabaseFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        FillFixtureDictionary(dictionary);
        text = folder.WriteFile(QStringLiteral("text.txt"), SampleText(QStringLiteral("тут")));
    }

    // The run must end with the not-completed text and the reason where the user looks.
    void ExpectRunRefused(const RecordingSteps& steps, const QString& reasonPart)
    {
        // A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_TRUE(steps.ended) << "the end step must run, or the window waits for ever";
        EXPECT_TRUE(steps.status.failed());
        EXPECT_TRUE(steps.status.message().startsWith(QString::fromUtf8(kTaskNotCompleted)))
            << steps.status.message().toStdString();
        EXPECT_TRUE(steps.status.message().contains(reasonPart, Qt::CaseInsensitive))
            << steps.status.message().toStdString();
    }

    void ExpectSearchRefused(const QString& database)
    {
        const SearchOutcome outcome = SearchDatabase(database, QStringLiteral("мама"), dictionary);
        // Must be fatal, because first() below needs a non-empty list.
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_TRUE(outcome.failures.first().startsWith(QString::fromUtf8(kDatabaseConnectError)));
        EXPECT_TRUE(outcome.failures.first().contains(database)) << outcome.failures.first().toStdString();
    }

    // Indexes the fixture's sample text. The steps are returned after the job's thread has ended,
    // so they are complete.
    RecordingSteps IndexText(const QString& database, int busyTimeoutMs = 5000)
    {
        RecordingSteps steps;
        RunIndexing(folder, database, { Listed(text) }, steps, dictionary, busyTimeoutMs);
        return steps;
    }

    ProgramFolder folder;
    WORDS_CHECKER dictionary;
    QString text;
};

// Another connection holds an exclusive lock longer than the job and the search wait.
TEST_F(DatabaseFaults, LockedDatabase)
{
    const QString database = folder.NewDatabase(QStringLiteral("locked.db"));
    // A good run first, so the later checks can tell old rows that survived from new ones that
    // must not appear.
    ASSERT_TRUE(IndexText(database).status.ok());
    const QString second = folder.WriteFile(QStringLiteral("second.txt"), SampleText(QStringLiteral("два")));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &holder), SQLITE_OK);
    // The exclusive lock is taken at once and keeps readers out as well, which the search check
    // below relies on. The inserted row is never committed.
    ASSERT_EQ(sqlite3_exec(holder, "begin exclusive; insert into unknown_words values(1, 'x');", nullptr,
                  nullptr, nullptr),
        SQLITE_OK);

    RecordingSteps steps;
    // Two seconds instead of the default five shortens the wait; the lock is held until both the
    // run and the search have given up, so neither can succeed late.
    RunIndexing(folder, database, { Listed(second) }, steps, dictionary, 2000);
    ExpectRunRefused(steps, QStringLiteral("locked"));
    ExpectSearchRefused(database);

    // The lock must go before the checks below, which read the same database.
    sqlite3_exec(holder, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    EXPECT_EQ(StoredSentences(database, text), 2);
    // -1 rather than 0: the refused run did not even register its file.
    EXPECT_EQ(StoredSentences(database, second), -1);
    RecordingSteps retry;
    // The same file again, to show that the refusal left nothing that stops a later import.
    RunIndexing(folder, database, { Listed(second) }, retry, dictionary);
    EXPECT_TRUE(retry.status.ok());
    EXPECT_EQ(StoredSentences(database, second), 2);
    // Each sample text has one sentence with "мама", so two indexed files give two fragments.
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("мама"), dictionary).fragments, 2);
}

// A text file, an empty file and a file of random bytes chosen as the database:
// refused with a reason, and left exactly as they were.
TEST_F(DatabaseFaults, FileThatIsNotADatabase)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reasonPart;
        const char* explanation; // put before SQLite's reason for the user
    };
    QByteArray noise;
    // A fixed formula makes the noise the same in every run. The first byte is 0, so the file
    // cannot begin with SQLite's header text. The shifted term keeps the pattern from repeating
    // every 256 bytes: byte 0 is 0, byte 256 is 8.
    for (int i = 0; i < 8192; ++i)
        noise.append(char(i * 131 + (i >> 5)));
    // SQLite takes a zero-length file for a valid database without tables, so empty.db fails at
    // the first missing table and not as a foreign format, and its explanation differs.
    const Case cases[] = {
        { "notes.db", SampleText(QStringLiteral("текст")), "not a database",
            "файл не является базой предложений" },
        { "noise.db", noise, "not a database", "файл не является базой предложений" },
        { "empty.db", QByteArray(), "no such table", "в файле нет таблицы базы предложений" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString database = folder.WriteFile(QString::fromUtf8(c.name), c.bytes);
        const RecordingSteps steps = IndexText(database);
        ExpectRunRefused(steps, QString::fromUtf8(c.reasonPart));
        EXPECT_TRUE(steps.status.message().contains(QString::fromUtf8(c.explanation)))
            << steps.status.message().toStdString();
        ExpectSearchRefused(database);
        // Compared last, so it covers both the run and the search.
        EXPECT_EQ(FileBytes(database), c.bytes) << "a file that is not a database must not be touched";
    }
}

// A genuine SQLite file of some other program: it opens without error, so only the missing tables
// can give it away.
TEST_F(DatabaseFaults, DatabaseWithoutTheTables)
{
    const QString database = folder.path(QStringLiteral("other.db"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table notes(id integer, body text); insert into notes values(1, 'x');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before the bytes are read, so the snapshot is the finished file and no connection of
    // the test is left on it.
    sqlite3_close(db);
    const QByteArray original = FileBytes(database);

    ExpectRunRefused(IndexText(database), QStringLiteral("no such table"));
    ExpectSearchRefused(database);
    // Comparing bytes would also show tables created on the way, not only changed notes.
    EXPECT_EQ(FileBytes(database), original);
}

// SQLite's plain open creates a missing file, so a mistyped path could turn into an empty
// database. The last check comes after both the run and the search, either of which could have
// made one.
TEST_F(DatabaseFaults, MissingDatabaseIsNotCreated)
{
    const QString database = folder.path(QStringLiteral("never-made.db"));
    ExpectRunRefused(IndexText(database), QStringLiteral("never-made.db"));
    ExpectSearchRefused(database);
    EXPECT_FALSE(QFileInfo::exists(database));
}

// A read-only file system stops root too; plain permission bits are tried when it cannot be mounted.
TEST_F(DatabaseFaults, ReadOnlyDatabase)
{
    // A local of the test, so it is unmounted before the fixture's folder is destroyed.
    SmallFileSystem fileSystem(folder.path(QStringLiteral("ro")), 4096);
    QString database;
    if (fileSystem.isMounted()) {
        database = fileSystem.path(QStringLiteral("readonly.db"));
        ASSERT_TRUE(QFile::copy(folder.NewDatabase(QStringLiteral("source.db")), database));
    } else {
        database = folder.NewDatabase(QStringLiteral("readonly.db"));
    }
    RecordingSteps first;
    // Indexed while writing still works, so there is a sentence for the search at the end to find.
    RunIndexing(folder, database, { Listed(text) }, first, dictionary);
    ASSERT_TRUE(first.status.ok());
    const QString second = folder.WriteFile(QStringLiteral("second.txt"), SampleText(QStringLiteral("два")));

    if (fileSystem.isMounted()) {
        ASSERT_TRUE(fileSystem.RemountReadOnly());
    } else {
        // The directory loses its write permission along with the file, so the probe runs with
        // both closed to writing.
        QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QFile::setPermissions(QFileInfo(database).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(database);
        // Opening for writing succeeds for root whatever the bits say; the test then could not
        // provoke the fault and is skipped.
        const bool writable = probe.open(QIODevice::ReadWrite);
        // The directory becomes writable again before the skip as well as before the run; only the
        // database file stays read-only.
        QFile::setPermissions(QFileInfo(database).path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (writable)
            GTEST_SKIP() << fileSystem.reason().toStdString()
                         << "; permission bits do not stop this process (root)";
    }
    const QByteArray original = FileBytes(database);
    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(second) }, steps, dictionary);
    ExpectRunRefused(steps, QStringLiteral("readonly"));
    EXPECT_EQ(FileBytes(database), original);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    // One fragment, from the first text; the refused second text would have made it two.
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("мама"), dictionary).fragments, 1)
        << "a read-only database can still be searched";
}

// The database on a file system with no room left: the file that does not fit
// is reported and undone, what was there before stays, the database opens.
TEST_F(DatabaseFaults, FullDiskUnderTheDatabase)
{
    SmallFileSystem fileSystem(folder.path(QStringLiteral("small")), 512);
    if (!fileSystem.isMounted())
        GTEST_SKIP() << fileSystem.reason().toStdString();
    const QString database = fileSystem.path(QStringLiteral("full.db"));
    ASSERT_TRUE(QFile::copy(folder.NewDatabase(QStringLiteral("source.db")), database));
    // The small text must fit, as its rows are what has to survive the failed import.
    ASSERT_TRUE(IndexText(database).status.ok());

    QByteArray prose;
    // At least 1200 KiB of text cannot fit into 512 KiB. The current size serves as the number (0,
    // 68, 137 and so on), so no two sentences are alike.
    while (prose.size() < 1200 * 1024)
        prose += QStringLiteral("Мама мыла раму номер %1, а кот смотрел.\r\n").arg(prose.size()).toUtf8();
    // Written to the program folder outside the small mount, so the source text takes none of its
    // space.
    const QString big = folder.WriteFile(QStringLiteral("big.txt"), prose);
    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(big) }, steps, dictionary);

    ASSERT_TRUE(steps.ended);
    // The reason may arrive as a message during the run or in the final status, so both are
    // searched.
    QStringList shown = steps.messages;
    shown << steps.status.message();
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("full"), Qt::CaseInsensitive))
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(StoredSentences(database, big), -1);
    EXPECT_EQ(StoredSentences(database, text), 2);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
    EXPECT_EQ(SearchDatabase(database, QStringLiteral("мама"), dictionary).fragments, 1);
}

// The import files cannot be written: /dev/full fails every write with "no space".
TEST_F(DatabaseFaults, FullDiskUnderTheImportFiles)
{
    const QString database = folder.NewDatabase(QStringLiteral("target.db"));
    // The link stands where the run writes its import file, so those writes reach /dev/full. No
    // mount is needed, and the database itself has room.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), folder.path(QStringLiteral("sequences.in"))));
    RecordingSteps steps;
    RunIndexing(folder, database, { Listed(text) }, steps, dictionary);
    ASSERT_TRUE(steps.ended);
    // Exactly one message: one failing file is reported once, and it must name the import file
    // that could not be written.
    ASSERT_EQ(steps.messages.size(), 1);
    EXPECT_TRUE(steps.messages.first().contains(QStringLiteral("sequences.in")))
        << steps.messages.first().toStdString();
    EXPECT_EQ(StoredSentences(database, text), -1);
    EXPECT_EQ(DatabaseProblems(database), QStringList());
}

} // namespace
