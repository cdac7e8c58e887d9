// The indexing job from end to end: real files, the real sqlite3 shell, a fresh
// copy of sample.db and a small dictionary.
#include "IndexingFixtures.h"
#include "common/TestDictionary.h"
#include "database/BuildStamp.h"
#include "database/Maintenance.h"
#include "database/SqliteDatabase.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/DatabaseCheck.h"
#include "indexing/ImportLock.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Form ids and initial-form ids of the fixture dictionary.
std::vector<FormRow> FixtureWords()
{
    return {
        { 10, "мама", 10 },
        { 20, "мыла", 21 },
        { 30, "раму", 31 },
        { 40, "папа", 40 },
        { 50, "читал", 51 },
        { 60, "книгу", 61 },
        { 70, "кот", 70 },
        { 80, "спал", 81 },
        { 90, "ёж", 90 },
    };
}

// 35 distinct two-letter words and their form ids 1000 + i.
QStringList ThirtyFiveWords()
{
    QStringList words;
    for (int i = 0; i < 35; ++i)
        words << QString(QChar(0x0431 + i / 6)) + QChar(0x0430 + i % 6) + QChar(0x043A);
    return words;
}

class IndexingJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        auto words = FixtureWords();
        const QStringList extra = ThirtyFiveWords();
        for (int i = 0; i < extra.size(); ++i)
            words.emplace_back(1000 + i, extra[i], 2000 + i);
        BuildDictionary(dictionary, words);
        database = program.NewDatabase("target.db");
    }

    // A text file under the program folder, UTF-8 with a byte-order mark.
    QString TextFile(const QString& name, const QString& text)
    {
        return program.WriteFile("texts/" + name, Utf8WithBom(text));
    }

    // Runs one job over the files into target (the fresh database by default).
    std::unique_ptr<RecordingSteps> Run(const QList<IndexingFile>& files, QString target = {},
        std::function<void(IndexingShared&, TEXT_PROCESS&)> onFile = {})
    {
        auto steps = std::make_unique<RecordingSteps>();
        IndexingSetup setup;
        setup.files = files;
        setup.programDir = program.dir();
        setup.targetDatabasePath = target.isEmpty() ? database : target;
        setup.dictionary = &dictionary;
        setup.reader = &reader;
        setup.busyTimeoutMs = 200;
        setup.capped = capped;
        setup.dictionaryWordsOnly = dictionaryWordsOnly;
        shared = IndexingShared();
        TEXT_PROCESS job(setup, *steps, shared);
        if (onFile)
            steps->onFile = [&](IndexingShared& s) { onFile(s, job); };
        job.start();
        job.wait();
        status = job.status();
        failedFiles = job.failedFiles();
        return steps;
    }

    QStringList Sentences() const
    {
        return QueryRows(database, "select id, sequence, book_id from sequences order by id");
    }
    QStringList Occurrences() const
    {
        return QueryRows(database, "select id, form_id, initform_id, sequence_id from words order by id");
    }
    qint64 Count(const char* table) const
    {
        return QueryNumber(database, QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    }

    ProgramFolder program;
    WORDS_CHECKER dictionary;
    bool capped = false;
    bool dictionaryWordsOnly = false;
    ReadTextFile reader;
    QString database;
    IndexingShared shared;
    Status status = Status::Failed(QStringLiteral("not run"));
    int failedFiles = -1;
};

TEST_F(IndexingJob, IdsStartAtOneAndContinueAfterTheLargestStored)
{
    const QString first = TextFile("first.txt", "Мама мыла раму. Папа читал книгу!\n");
    auto steps = Run({ Listed(first) });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(failedFiles, 0);
    EXPECT_EQ(steps->events, (QStringList { "Start 1", "File 0", "Text 0", "Progress 1 2 6", "End Ok" }));
    EXPECT_EQ(steps->status.message(), QStringLiteral("Задание выполнено"));
    EXPECT_EQ(QueryRows(database, "select id, filename, title, filesize from books"),
        QStringList { QStringLiteral("1|%1|first|%2").arg(first).arg(QFileInfo(first).size()) });
    EXPECT_EQ(Sentences(), (QStringList { "1|Мама мыла раму.|1", "2|Папа читал книгу!|1" }));
    EXPECT_EQ(Occurrences(),
        (QStringList { "1|10|10|1", "2|20|21|1", "3|30|31|1", "4|40|40|2", "5|50|51|2", "6|60|61|2" }));
    // The import files as the shell read them.
    EXPECT_EQ(program.ReadFile("sequences.in"),
        QByteArray("\xEF\xBB\xBF"
                   "1|Мама мыла раму.|1\r\n"
                   "2|Папа читал книгу!|1\r\n"));
    EXPECT_TRUE(program.ReadFile("words.in")
                    .startsWith("\xEF\xBB\xBF"
                                "1|10|10|1\r\n2|20|21|1\r\n"));

    // A second run continues the ids; a word outside the dictionary ("там",
    // "спала") takes a negative id of unknown_words as both its ids (new
    // words get theirs in the order they are looked up: sorted).
    const QString second = TextFile("second.txt", "Кот спал там. Мама спала.\n");
    steps = Run({ Listed(second) });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(steps->events.value(3), QStringLiteral("Progress 1 2 5"));
    EXPECT_EQ(Sentences().mid(2), (QStringList { "3|Кот спал там.|2", "4|Мама спала.|2" }));
    EXPECT_EQ(Occurrences().mid(6),
        (QStringList { "7|70|70|3", "8|80|81|3", "9|-2|-2|3", "10|10|10|4", "11|-1|-1|4" }));
    EXPECT_EQ(QueryRows(database, "select id, word from unknown_words order by id desc"),
        (QStringList { "-1|спала", "-2|там" }));

    // Only dictionary words: an unknown word takes no id, as in older databases.
    dictionaryWordsOnly = true;
    const QString third = TextFile("third.txt", "Кот спал тут.\n");
    steps = Run({ Listed(third) });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(Occurrences().mid(11), (QStringList { "12|70|70|5", "13|80|81|5" }));
    EXPECT_EQ(Count("unknown_words"), 2);
}

TEST_F(IndexingJob, LastSentenceOfOneFileIsFollowedByTheFirstOfTheNext)
{
    const QString a = TextFile("a.txt", "Мама мыла раму. Кот спал.");
    const QString b = TextFile("b.txt", "Папа читал книгу.");
    auto steps = Run({ Listed(a), Listed(b) });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(Sentences(), (QStringList { "1|Мама мыла раму.|1", "2|Кот спал.|1", "3|Папа читал книгу.|2" }));
    EXPECT_EQ(Occurrences(),
        (QStringList { "1|10|10|1", "2|20|21|1", "3|30|31|1", "4|70|70|2", "5|80|81|2", "6|40|40|3",
            "7|50|51|3", "8|60|61|3" }));
    EXPECT_EQ(steps->events.filter("Progress"), (QStringList { "Progress 1 2 5", "Progress 2 3 8" }));
}

TEST_F(IndexingJob, SamePathAndSizeIsSkippedOtherSizeIndexedAgain)
{
    const QString path = TextFile("book.txt", "Мама мыла раму.");
    const IndexingFile entry = Listed(path);
    auto steps = Run({ entry, entry });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(steps->events,
        (QStringList { "Start 2", "File 0", "Text 0", "Progress 1 1 3", "File 1", "Skip 1 " + path,
            "Progress 2 1 3", "End Ok" }));
    EXPECT_EQ(Count("books"), 1);

    // Listed with another size, it is another file.
    steps = Run({ { path, 999 }, entry });
    EXPECT_EQ(steps->events.filter("Skip"), QStringList { "Skip 1 " + path });
    EXPECT_EQ(QueryRows(database, "select id, filesize from books order by id"),
        (QStringList { "1|" + QString::number(entry.size), "2|999" }));
    EXPECT_EQ(Sentences(), (QStringList { "1|Мама мыла раму.|1", "2|Мама мыла раму.|2" }));
}

TEST_F(IndexingJob, ListedSizeFollowsTheThirtyTwoBitRule)
{
    const struct {
        qint64 listed;
        int32_t stored;
    } cases[] = { { 0, 0 }, { 1234, 1234 }, { 2147483647, 2147483647 }, { 2147483648, 0 }, { 4294967296, 0 },
        { -7, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(ListedFileSize(c.listed), c.stored) << c.listed;

    const QString path = TextFile("huge.txt", "Кот спал.");
    Run({ { path, 3000000000 } });
    EXPECT_EQ(QueryRows(database, "select filesize from books"), QStringList { "0" });
}

// An empty file used to be registered silently: the messages showed only its
// encoding line. It is said to be skipped, and nothing of it is stored.
TEST_F(IndexingJob, EmptyFileWasRegisteredSilentlyIsNowReportedAndSkipped)
{
    for (const char* content : { "", "  \r\n\t\r\n", "<p></p>" }) {
        const QString path = TextFile("empty.txt", content);
        auto steps = Run({ Listed(path) });
        EXPECT_TRUE(status.ok()) << content;
        EXPECT_EQ(failedFiles, 0) << content;
        EXPECT_EQ(steps->messages, QStringList { "Файл пропущен: " + path + " (файл пуст)" }) << content;
        EXPECT_EQ(steps->events.filter("Progress"), QStringList { "Progress 1 0 0" }) << content;
        EXPECT_EQ(Count("books"), 0) << content;
        EXPECT_EQ(Count("sequences"), 0) << content;
    }
}

TEST_F(IndexingJob, OnlyTheFirstThirtyWordsOfASentenceAreLookedUpWhenCapped)
{
    const QStringList words = ThirtyFiveWords();
    const QString path = TextFile("long.txt", words.join(' ') + ".");
    capped = true;
    Run({ Listed(path) });
    QStringList expected;
    for (int i = 0; i < 35; ++i)
        expected << QStringLiteral("%1|%2|%3|1").arg(i + 1).arg(1000 + i).arg(2000 + i);
    EXPECT_EQ(Occurrences(), expected.mid(0, 30));

    capped = false; // the default: every word
    database = program.NewDatabase("every.db");
    Run({ Listed(path) });
    EXPECT_EQ(Occurrences(), expected);
}

// A file with more distinct words than the run remembers and more sentences
// than it looks at in one batch: the words remembered are forgotten between
// batches, and every occurrence must still come out as if nothing was.
TEST_F(IndexingJob, OccurrencesStayTheSameWhenTheWordCacheStartsAgain)
{
    constexpr int kSentences = 70000;
    constexpr int kNumbersPerSentence = 9; // 630,000 distinct words in all
    dictionaryWordsOnly = true; // the numbers take no rows
    QString text;
    int number = 1000000;
    for (int i = 0; i < kSentences; ++i) {
        text += QStringLiteral("Мама");
        for (int k = 0; k < kNumbersPerSentence; ++k)
            text += QLatin1Char(' ') + QString::number(number++);
        text += QStringLiteral(" раму.\n");
    }
    Run({ Listed(TextFile("many.txt", text)) });
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    EXPECT_EQ(Count("sequences"), kSentences);
    EXPECT_EQ(Count("words"), 2 * kSentences);
    // Occurrence 2i-1 is "мама" and 2i is "раму", both of sentence i.
    EXPECT_EQ(QueryNumber(database,
                  "select count(*) from words where sequence_id = (id + 1) / 2 and "
                  "((id % 2 = 1 and form_id = 10 and initform_id = 10) or "
                  "(id % 2 = 0 and form_id = 30 and initform_id = 31))"),
        2 * kSentences);
}

// A stop request is seen before the next file: the file in hand is finished.
// The run reads as cancelled only when files were left undone.
TEST_F(IndexingJob, StopRequestFinishesTheFileInHand)
{
    const QString a = TextFile("a.txt", "Мама мыла раму.");
    const QString b = TextFile("b.txt", "Папа читал книгу.");
    const auto stopIn = [](int fileIndex) {
        return [fileIndex](IndexingShared& shared, TEXT_PROCESS& job) {
            if (shared.FileIndex == fileIndex)
                job.requestInterruption();
        };
    };

    auto steps = Run({ Listed(a), Listed(b) }, {}, stopIn(0));
    EXPECT_TRUE(status.cancelled());
    EXPECT_EQ(
        steps->events, (QStringList { "Start 2", "File 0", "Text 0", "Progress 1 1 3", "End Cancelled" }));
    EXPECT_EQ(steps->status.message(), QStringLiteral("Задание прервано: обработано файлов 1 из 2"));
    EXPECT_EQ(Sentences(), QStringList { "1|Мама мыла раму.|1" });
    EXPECT_EQ(Count("words"), 3);

    // Stopped in the last file, the run has done everything it was given.
    const QString c = TextFile("c.txt", "Кот спал.");
    steps = Run({ Listed(a), Listed(b), Listed(c) }, {}, stopIn(2));
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(steps->events.last(), QStringLiteral("End Ok"));
    EXPECT_EQ(steps->status.message(), QStringLiteral("Задание выполнено"));
    EXPECT_EQ(steps->events.filter("Skip"), QStringList { "Skip 0 " + a });
    EXPECT_EQ(Count("sequences"), 3);
}

// The job takes each entry of its list itself; the file step only shows it.
TEST_F(IndexingJob, EachFileStepSeesTheEntryAtHand)
{
    const QString a = TextFile("a.txt", "Мама мыла раму.");
    const QString b = TextFile("b.txt", "Кот спал.");
    QStringList seen;
    Run({ { a, 3000000000 }, { b, 17 } }, {}, [&](IndexingShared& shared, TEXT_PROCESS&) {
        seen << QStringLiteral("%1 of %2: %3 %4")
                    .arg(shared.FileIndex)
                    .arg(shared.FileCount)
                    .arg(shared.CurrentFileName)
                    .arg(shared.CurrentFileSize);
    });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(seen, (QStringList { "0 of 2: " + a + " 0", "1 of 2: " + b + " 17" }));
}

TEST_F(IndexingJob, TrickySentencesArriveAsTheSplitterGaveThem)
{
    const QString text = QStringLiteral("\"Мама\" мыла раму. Кот | спал. Он сказал: \"да\", \"нет\". "
                                        "|Черта| в начале. \"\n\nПапа читал 1999");
    const QString path = TextFile("tricky.txt", text);
    Run({ Listed(path) });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(failedFiles, 0);

    QStringList sentences;
    SplitSentences(JoinLines(StripTags(reader.Read(path), "<", ">", 1000)), sentences, kMaxSentenceLength);
    ASSERT_GE(sentences.size(), 4);
    QStringList expected;
    for (int i = 0; i < sentences.size(); ++i)
        expected << QStringLiteral("%1|integer|%2|1|integer").arg(i + 1).arg(sentences[i]);
    EXPECT_EQ(QueryRows(database,
                  "select id, typeof(id), sequence, book_id, typeof(book_id) "
                  "from sequences order by id"),
        expected);
    EXPECT_EQ(QueryRows(database,
                  "select distinct typeof(id) || typeof(form_id) || typeof(initform_id) || "
                  "typeof(sequence_id) from words"),
        QStringList { "integerintegerintegerinteger" });
}

TEST_F(IndexingJob, UnreadableFilesAreReportedAndPassedOver)
{
    const QString missing = program.path("texts/missing.txt");
    const QString directory = program.path("texts/a folder");
    QDir().mkpath(directory);
    const QString good = TextFile("good.txt", "Мама мыла раму.");
    QList<IndexingFile> entries = { { missing, 10 }, { "", 0 }, { directory, 0 }, Listed(good) };
    QString locked;
    if (geteuid() != 0) { // root reads any file
        locked = TextFile("locked.txt", "Кот спал.");
        QFile(locked).setPermissions(QFileDevice::Permissions());
        entries << Listed(locked);
    }
    auto steps = Run(entries);
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(failedFiles, entries.size() - 1);
    ASSERT_EQ(steps->messages.size(), entries.size() - 1);
    EXPECT_TRUE(steps->messages[0].contains(missing)) << steps->messages[0].toStdString();
    EXPECT_FALSE(steps->messages[1].isEmpty());
    EXPECT_TRUE(steps->messages[2].contains(directory)) << steps->messages[2].toStdString();
    if (!locked.isEmpty()) {
        EXPECT_TRUE(steps->messages[3].contains(locked)) << steps->messages[3].toStdString();
    }
    EXPECT_EQ(steps->progressCount, entries.size());
    EXPECT_EQ(QueryRows(database, "select filename from books"), QStringList { good });
    EXPECT_EQ(Sentences(), QStringList { "1|Мама мыла раму.|1" });
}

// A failed or partial import leaves nothing of the file behind, so that the next
// run indexes it again; the ids it would have taken are taken by the next file.
TEST_F(IndexingJob, FailedImportIsReportedAndUndone)
{
    const QByteArray script = program.ReadFile("sqlite-commands.dat");
    const struct {
        const char* name;
        std::function<void()> breakImport;
        const char* reasonPart;
    } cases[] = {
        { "missing shell", [&] { QFile::remove(program.path("sqlite3")); }, "sqlite3" },
        { "occurrences never imported",
            [&] {
                program.WriteFile(
                    "sqlite-commands.dat", QByteArray(script).replace(".import words.in words", ""));
            },
            "слов 0 из 3" },
        { "error output after the commit",
            [&] {
                program.WriteFile(
                    "sqlite-commands.dat", QByteArray(script).replace(".quit", "select * from nothing;"));
            },
            "nothing" },
        { "empty script", [&] { program.WriteFile("sqlite-commands.dat", ""); }, "предложений 0 из 1" },
        { "import file cannot be written",
            [&] {
                QFile::remove(program.path("words.in"));
                QDir().mkpath(program.path("words.in"));
            },
            "words.in" },
    };
    const QString done = TextFile("done.txt", "Папа читал книгу.");
    Run({ Listed(done) });
    ASSERT_TRUE(status.ok());
    const QString path = TextFile("book.txt", "Мама мыла раму.");
    const QString next = TextFile("next.txt", "Кот спал.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakImport();
        auto steps = Run({ Listed(path) });
        EXPECT_TRUE(status.failed()); // its only file failed
        EXPECT_TRUE(status.message().contains(steps->messages.value(0))) << status.message().toStdString();
        EXPECT_EQ(failedFiles, 1);
        ASSERT_EQ(steps->messages.size(), 1);
        EXPECT_TRUE(steps->messages[0].contains(path)) << steps->messages[0].toStdString();
        EXPECT_TRUE(steps->messages[0].contains(QString::fromUtf8(c.reasonPart)))
            << steps->messages[0].toStdString();
        EXPECT_EQ(QueryRows(database, "select filename from books"), QStringList { done });
        EXPECT_EQ(Sentences(), QStringList { "1|Папа читал книгу.|1" });
        EXPECT_EQ(Count("words"), 3);

        // Repaired, the next run indexes the file instead of skipping it.
        QFile::remove(program.path("sqlite3"));
        QFile::copy(STROFALIN_OUTPUT_DIR "/sqlite3", program.path("sqlite3"));
        program.WriteFile("sqlite-commands.dat", script);
        QDir(program.path("words.in")).removeRecursively();
        steps = Run({ Listed(path), Listed(next) });
        EXPECT_EQ(failedFiles, 0);
        EXPECT_TRUE(steps->events.filter("Skip").isEmpty());
        EXPECT_EQ(Sentences().mid(1), (QStringList { "2|Мама мыла раму.|3", "3|Кот спал.|4" }));
        // Back to the state before the case.
        QFile::remove(database);
        database = program.NewDatabase("target.db");
        Run({ Listed(done) });
    }
}

TEST_F(IndexingJob, DatabaseErrorEndsTheRunWithoutClaimingSuccess)
{
    const QString path = TextFile("book.txt", "Мама мыла раму.");
    const QString missingTable = program.NewDatabase("no-books.db");
    ASSERT_TRUE(QueryRows(missingTable, "select 1").size() == 1);
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(missingTable).ok());
        ASSERT_TRUE(db.Exec("drop table books").ok());
    }
    auto steps = Run({ Listed(path), Listed(path) }, missingTable);
    EXPECT_TRUE(status.failed());
    EXPECT_TRUE(steps->ended);
    EXPECT_TRUE(steps->status.message().startsWith(QStringLiteral("Задание завершено с ошибками")))
        << steps->status.message().toStdString();
    EXPECT_TRUE(steps->status.message().contains("books")) << steps->status.message().toStdString();
    EXPECT_EQ(steps->events, (QStringList { "Start 2", "File 0", "Message 0", "End Failed" }));

    // Locked by another writer for longer than the job waits.
    SqliteDatabase other;
    ASSERT_TRUE(other.Open(database).ok());
    ASSERT_TRUE(other.Exec("begin exclusive").ok());
    steps = Run({ Listed(path) });
    EXPECT_TRUE(status.failed());
    EXPECT_TRUE(steps->status.message().startsWith(QStringLiteral("Задание завершено с ошибками")));
    EXPECT_TRUE(steps->status.message().contains("locked")) << steps->status.message().toStdString();
    other.Exec("rollback").IgnoreError();
    other.Close();

    // A database file that does not exist is never created.
    const QString absent = program.path("absent.db");
    steps = Run({ Listed(path) }, absent);
    EXPECT_TRUE(status.failed());
    EXPECT_TRUE(steps->ended);
    EXPECT_FALSE(QFile::exists(absent));
}

TEST_F(IndexingJob, PathsWithSpacesQuotesAndLeadingDashes)
{
    const QString text = TextFile("a \"quoted\" folder/-dash name.txt", "Мама мыла раму.");
    const QString target = program.NewDatabase("db folder/\"q\" -x.db");
    auto steps = Run({ Listed(text) }, target);
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(failedFiles, 0);
    EXPECT_EQ(QueryRows(target, "select filename, title from books"), QStringList { text + "|-dash name" });
    EXPECT_EQ(QueryNumber(target, "select count(*) from sequences"), 1);

    // A relative database path that starts with "-".
    program.NewDatabase("-x.db");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(program.dir()));
    steps = Run({ Listed(text) }, "-x.db");
    QDir::setCurrent(previous);
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(failedFiles, 0);
    EXPECT_EQ(QueryNumber(program.path("-x.db"), "select count(*) from words"), 3);
}

// The caps are said: per file (the LeftOut step) and for the run (the totals),
// and the option stores and indexes everything instead.
TEST_F(IndexingJob, CapsAreCountedAndLiftedByTheOption)
{
    const QStringList words = ThirtyFiveWords();
    const QString longSentence = QString(301, QChar(u'а')) + ".";
    const QString path = TextFile("caps.txt", words.join(' ') + ". " + longSentence + " Мама мыла раму.");
    const struct {
        bool whole;
        QStringList sentences; // texts, in id order
        qint64 occurrences;
        QStringList leftOut;
        int longTotal;
        int pastTotal;
    } cases[] = {
        { false, { words.join(' ') + ".", "Мама мыла раму." }, 33, { path + " 1 5" }, 1, 5 },
        { true, { words.join(' ') + ".", longSentence, "Мама мыла раму." }, 38, {}, 0, 0 },
    };
    for (const auto& c : cases) {
        capped = !c.whole;
        database = program.NewDatabase(QStringLiteral("caps-%1.db").arg(c.whole));
        auto steps = Run({ Listed(path) });
        ASSERT_TRUE(status.ok()) << status.message().toStdString();
        EXPECT_EQ(QueryRows(database, "select sequence from sequences order by id"), c.sentences);
        EXPECT_EQ(Count("words"), c.occurrences);
        EXPECT_EQ(steps->leftOut, c.leftOut);
        EXPECT_EQ(shared.LongSentenceTotal, c.longTotal);
        EXPECT_EQ(shared.WordsPastWindowTotal, c.pastTotal);
    }
}

// After a run both covering indexes exist, whether the database was new, had
// them (kept through the import) or had lost them; the search reads them.
TEST_F(IndexingJob, DatabaseIsLeftWithBothSearchIndexes)
{
    const QString a = TextFile("a.txt", "Мама мыла раму.");
    const QString b = TextFile("b.txt", "Папа читал книгу.");
    const QString c = TextFile("c.txt", "Кот спал.");
    const auto hasIndexes = [&] {
        SqliteDatabase db;
        bool present = false;
        return db.Open(database).ok() && HasSearchIndexes(db, present).ok() && present;
    };
    Run({ Listed(a) });
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(hasIndexes());
    Run({ Listed(b) });
    EXPECT_TRUE(hasIndexes());
    ASSERT_TRUE(RunMaintenanceOn(MaintenanceCommand::DropIndexes, database).ok());
    Run({ Listed(c) });
    EXPECT_TRUE(hasIndexes());
    EXPECT_EQ(Count("sequences"), 3);
    const QString plan = QueryRows(database,
        "explain query plan select sequence_id from words where initform_id= 40 group by sequence_id limit "
        "0,100000")
                             .join('\n');
    EXPECT_TRUE(plan.contains("USING COVERING INDEX words_initform_id")) << plan.toStdString();
    EXPECT_EQ(
        QueryRows(database, "select sequence_id from words where initform_id= 40"), QStringList { "2" });
}

// A database holds the ids of one dictionary version: one from another version,
// or from before databases recorded theirs, is refused and left as it was.
TEST_F(IndexingJob, DatabaseOfAnotherDictionaryVersionIsRefused)
{
    dictionary.dictionaryVersion = { "az", "0.2.3", "2" };
    const QString a = TextFile("a.txt", "Мама мыла раму.");
    const QString b = TextFile("b.txt", "Кот спал.");
    Run({ Listed(a) });
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    EXPECT_EQ(QueryRows(database, "select key, value from strofalin_meta order by key"),
        (QStringList { "forms_content_version|2", "forms_source|az", "forms_source_version|0.2.3",
            "prefix_lists_content_version|2", "prefix_lists_source|az", "prefix_lists_source_version|0.2.3",
            "stored_sentences|whole", "stored_words|every" }));
    Run({ Listed(b) }); // the same version adds
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(Count("sequences"), 2);

    const QString unrecorded = program.NewDatabase("unrecorded.db");
    ASSERT_TRUE(ExecSql(unrecorded, "insert into sequences values (1, 'Старое.', 1)"));
    const struct {
        QString path;
        DictionaryVersion version;
        const char* said;
    } cases[] = {
        { database, { "az", "0.2.3", "3" }, "другой версии (az 0.2.3, состав 2)" },
        { unrecorded, { "az", "0.2.3", "2" }, "другой версии (неизвестной" },
    };
    for (const auto& c : cases) {
        dictionary.dictionaryVersion = c.version;
        const QStringList before = QueryRows(c.path, "select id, sequence from sequences order by id");
        auto steps = Run({ Listed(TextFile("new.txt", "Папа спал.")) }, c.path);
        EXPECT_TRUE(status.failed());
        EXPECT_TRUE(status.message().contains(QString::fromUtf8(c.said))) << status.message().toStdString();
        EXPECT_TRUE(status.message().contains(QString::fromUtf8(kIndexAgainAdvice)));
        EXPECT_EQ(steps->messages.size(), 1);
        EXPECT_EQ(QueryRows(c.path, "select id, sequence from sequences order by id"), before);
        EXPECT_EQ(QueryNumber(c.path, "select count(*) from books where filename like '%new.txt'"), 0);
    }
}

bool HasBothSearchIndexes(const QString& path)
{
    SqliteDatabase db;
    bool present = false;
    return db.Open(path).ok() && HasSearchIndexes(db, present).ok() && present;
}

// The guard against indexing into the program's own template and dictionary
// lived in the build window: the console and any other caller wrote into
// sample.db, and every later new database started with that text.
TEST_F(IndexingJob, IndexingWritesIntoTheProgramsOwnDatabases)
{
    const QString text = TextFile("a.txt", "Мама мыла раму.");
    const QString formsCopy = program.NewDatabase("forms.db"); // a database, so only the guard stops it
    for (const QString& target : { program.path("sample.db"), formsCopy }) {
        const QByteArray before = program.ReadFile(QFileInfo(target).fileName());
        ASSERT_FALSE(before.isEmpty());
        auto steps = Run({ Listed(text) }, target);
        EXPECT_TRUE(status.failed()) << target.toStdString();
        EXPECT_TRUE(status.message().startsWith(QStringLiteral("Задание завершено с ошибками: Файл «")))
            << status.message().toStdString();
        EXPECT_TRUE(
            status.message().contains(QStringLiteral("программы, а не база предложений. В него нельзя "
                                                     "записывать тексты.")))
            << status.message().toStdString();
        EXPECT_EQ(steps->events, (QStringList { "Message 0", "End Failed" }));
        EXPECT_EQ(program.ReadFile(QFileInfo(target).fileName()), before);
    }
}

// A run stopped while it waited for another run's import lock returned without
// building the search indexes of a new database, and so did a run that a
// database error ended after storing a file.
TEST_F(IndexingJob, RunsThatEndEarlyLeaveNoSearchIndexes)
{
    const QString a = TextFile("a.txt", "Мама мыла раму.");
    const QString b = TextFile("b.txt", "Папа читал книгу.");
    ImportLock other(program.dir());
    auto steps = Run({ Listed(a), Listed(b) }, {}, [&](IndexingShared& s, TEXT_PROCESS& job) {
        if (s.FileIndex != 1)
            return;
        ASSERT_EQ(other.Acquire([] { return false; }, [] {}), ImportLock::Outcome::Locked);
        job.requestInterruption(); // seen while the job waits for the lock
    });
    other.Release();
    EXPECT_TRUE(status.cancelled()) << status.message().toStdString();
    EXPECT_TRUE(steps->messages.contains(QString::fromUtf8(kWaitingForImport)));
    EXPECT_EQ(Count("sequences"), 1);
    EXPECT_TRUE(HasBothSearchIndexes(database));

    const QString broken = program.NewDatabase("broken.db");
    Run({ Listed(a), Listed(b) }, broken, [&](IndexingShared& s, TEXT_PROCESS&) {
        if (s.FileIndex == 1) {
            ASSERT_TRUE(ExecSql(broken, "drop table books"));
        }
    });
    EXPECT_TRUE(status.failed());
    EXPECT_TRUE(status.message().contains("books")) << status.message().toStdString();
    EXPECT_TRUE(HasBothSearchIndexes(broken));
}

// A run killed with kill -9 left its database with sentences and no search
// indexes; the next run built them only at its end, so a second kill left
// them missing again. They are built before the next run's first file.
TEST_F(IndexingJob, KilledRunsDatabaseGetsItsIndexesOnlyAtTheEnd)
{
    const QString a = TextFile("a.txt", "Мама мыла раму.");
    const QString b = TextFile("b.txt", "Папа читал книгу.");
    Run({ Listed(a) });
    ASSERT_TRUE(status.ok());
    ASSERT_TRUE(ExecSql(database, "drop index words_form_id; drop index words_initform_id;"));
    bool indexedBeforeTheFile = false;
    Run({ Listed(b) }, {},
        [&](IndexingShared&, TEXT_PROCESS&) { indexedBeforeTheFile = HasBothSearchIndexes(database); });
    EXPECT_TRUE(status.ok());
    EXPECT_TRUE(indexedBeforeTheFile);
    EXPECT_TRUE(HasBothSearchIndexes(database));
    EXPECT_EQ(Count("sequences"), 2);
}

// "Задание выполнено" when every file failed, "Файлов: 0 из 0" when the
// database could not be opened, and sentences counted that were never stored.
TEST_F(IndexingJob, RunsThatStoredNothingClaimSuccess)
{
    const QString missing = program.path("texts/missing.txt");
    const QString good = TextFile("good.txt", "Мама мыла раму. Кот спал.");
    auto steps = Run({ { missing, 10 }, { "", 0 } });
    EXPECT_TRUE(status.failed());
    EXPECT_TRUE(steps->status.message().startsWith(QStringLiteral("Задание завершено с ошибками: не "
                                                                  "проиндексирован ни один файл из 2")))
        << steps->status.message().toStdString();
    EXPECT_TRUE(steps->status.message().contains(missing)) << steps->status.message().toStdString();
    EXPECT_EQ(steps->events.last(), QStringLiteral("End Failed"));

    steps = Run({ Listed(good), { missing, 10 } });
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(steps->status.message(),
        QStringLiteral("Задание выполнено, но не проиндексировано файлов: 1 из 2 (причины — в сообщениях)"));

    steps = Run({ Listed(good), Listed(missing) }, program.path("absent.db"));
    EXPECT_TRUE(status.failed());
    EXPECT_TRUE(steps->status.message().startsWith(
        QStringLiteral("Задание завершено с ошибками: ошибка базы данных")))
        << steps->status.message().toStdString();
    EXPECT_EQ(shared.FileCount, 2);

    // The registration of the file fails: its two sentences were counted.
    const QString refusing = program.NewDatabase("refusing.db");
    ASSERT_TRUE(ExecSql(
        refusing, "create trigger refuse before insert on books begin select raise(abort, 'refused'); end;"));
    steps = Run({ Listed(good) }, refusing);
    EXPECT_TRUE(status.failed());
    EXPECT_EQ(shared.SentenceTotal, 0);
    EXPECT_EQ(shared.WordTotal, 0);
}

// Sentence and occurrence ids are 32-bit: near the limit they wrapped to
// negative numbers, and a search then returned a sentence without the word.
// A file whose ids would pass 2147483647 is refused whole; one that just fits is stored.
TEST_F(IndexingJob, IdsPastTheLimitWrapToNegative)
{
    const QString text = TextFile("two.txt", "Мама мыла раму. Кот спал."); // 2 sentences, 5 occurrences
    const struct {
        const char* setup;
        bool stored;
        const char* said;
    } cases[] = {
        { "insert into sequences values (2147483646, 'Старое.', -1)", false, "номера предложений" },
        { "insert into sequences values (1, 'Старое.', -1); insert into words values (2147483646, 1, 1, 1)",
            false, "номера словоупотреблений" },
        { "insert into sequences values (2147483645, 'Старое.', -1); insert into words values (2147483642, "
          "1, 1, "
          "2147483645)",
            true, "" },
    };
    for (const auto& c : cases) {
        const QString target = program.NewDatabase(QStringLiteral("full-%1.db").arg(&c - cases));
        ASSERT_TRUE(ExecSql(target, c.setup));
        const QStringList sentencesBefore = QueryRows(target, "select * from sequences order by id");
        const QStringList wordsBefore = QueryRows(target, "select * from words order by id");
        auto steps = Run({ Listed(text) }, target);
        if (c.stored) {
            EXPECT_TRUE(status.ok()) << status.message().toStdString();
            EXPECT_EQ(QueryRows(target, "select max(id), min(id) from sequences"),
                QStringList { "2147483647|2147483645" });
            EXPECT_EQ(QueryRows(target, "select max(id), min(id) from words"),
                QStringList { "2147483647|2147483642" });
            continue;
        }
        EXPECT_TRUE(status.failed()) << status.message().toStdString();
        ASSERT_EQ(steps->messages.size(), 1);
        EXPECT_TRUE(steps->messages[0].contains(QStringLiteral("база данных заполнена")))
            << steps->messages[0].toStdString();
        EXPECT_TRUE(steps->messages[0].contains(QString::fromUtf8(c.said)))
            << steps->messages[0].toStdString();
        EXPECT_TRUE(steps->messages[0].contains(QStringLiteral("новую базу данных")));
        EXPECT_EQ(QueryNumber(target, "select count(*) from books"), 0);
        EXPECT_EQ(QueryRows(target, "select * from sequences order by id"), sentencesBefore);
        EXPECT_EQ(QueryRows(target, "select * from words order by id"), wordsBefore);
    }
}

// The keys stored_words and stored_sentences say what every run stored: a
// run with the caps or of dictionary words only says so for good (a missing
// key says so too), and a run without them says otherwise only into an empty
// database.
TEST_F(IndexingJob, StoredWordsAndSentencesSayWhatEveryRunStored)
{
    struct RunKind {
        bool capped;
        bool dictionaryWordsOnly;
    };
    const struct {
        std::vector<RunKind> runs;
        QStringList keys; // after the last run
    } cases[] = {
        { { { false, false } }, { "stored_sentences|whole", "stored_words|every" } },
        { { { true, false } }, { "stored_words|every" } },
        { { { false, true } }, { "stored_sentences|whole" } },
        { { { false, false }, { true, false } }, { "stored_sentences|capped", "stored_words|every" } },
        { { { false, false }, { false, true } }, { "stored_sentences|whole", "stored_words|dictionary" } },
        { { { true, true }, { false, false } }, {} },
        { { { false, false }, { false, false } }, { "stored_sentences|whole", "stored_words|every" } },
    };
    int made = 0;
    for (const auto& c : cases) {
        const QString path = program.NewDatabase(QStringLiteral("keys-%1.db").arg(++made));
        for (const RunKind& kind : c.runs) {
            capped = kind.capped;
            dictionaryWordsOnly = kind.dictionaryWordsOnly;
            Run({ Listed(TextFile(QStringLiteral("keys-%1.txt").arg(++made), "Кот спал.")) }, path);
            ASSERT_TRUE(status.ok()) << status.message().toStdString();
        }
        EXPECT_EQ(
            QueryRows(path, "select key, value from strofalin_meta where key like 'stored%' order by key"),
            c.keys)
            << made;
    }
}

// A database of the first version records no dictionary: indexing refused it
// for ever ("построена со словарём другой версии (неизвестной…)"), with no way
// to prove that it matches. A check that finds no difference stamps it.
TEST_F(IndexingJob, FirstVersionDatabaseIsRefusedForever)
{
    dictionary.dictionaryVersion = { "az", "0.2.3", "2" };
    const QString longSentence = ThirtyFiveWords().join(u' ') + u'.';
    capped = true; // the first version's tables
    dictionaryWordsOnly = true;
    Run({ Listed(TextFile("a.txt", "Мама мыла раму. Кот спал.")),
        Listed(TextFile("long.txt", longSentence)) });
    ASSERT_TRUE(status.ok());
    capped = false; // all 35 words of this one
    Run({ Listed(TextFile("whole.txt", longSentence + " Кот.")) });
    capped = true;
    ASSERT_TRUE(status.ok());
    ASSERT_TRUE(ExecSql(database, "drop table strofalin_meta"));
    Run({ Listed(TextFile("b.txt", "Кот спал.")) });
    ASSERT_TRUE(status.failed());
    ASSERT_TRUE(status.message().contains(QStringLiteral("другой версии (неизвестной")))
        << status.message().toStdString();

    DatabaseCheckReport report;
    ASSERT_TRUE(CheckDatabase(database, dictionary, report).ok());
    EXPECT_TRUE(report.matches()) << report.examples.join(u'\n').toStdString();
    EXPECT_TRUE(report.stamped);
    EXPECT_EQ(report.sentences, 5);
    EXPECT_EQ(report.occurrences, QueryNumber(database, "select count(*) from words"));
    EXPECT_EQ(report.occurrences, 5 + 30 + 35 + 1);
    const QString text = DatabaseCheckText(database, dictionary, report);
    EXPECT_TRUE(text.contains(QStringLiteral("Расхождений со словарём (az 0.2.3, состав 2) нет")))
        << text.toStdString();
    EXPECT_EQ(QueryRows(database, "select key, value from strofalin_meta order by key"),
        (QStringList { "forms_content_version|2", "forms_source|az", "forms_source_version|0.2.3" }));

    Run({ Listed(TextFile("b.txt", "Кот спал.")) });
    EXPECT_TRUE(status.ok()) << status.message().toStdString();
    EXPECT_EQ(Count("sequences"), 6);
}

// What differs is counted and shown, and the database is not stamped.
TEST_F(IndexingJob, DifferencesAreReportedAndNothingIsStamped)
{
    dictionary.dictionaryVersion = { "az", "0.2.3", "2" };
    Run({ Listed(TextFile("a.txt", "Мама мыла раму. Кот спал. Мама спала.")) });
    ASSERT_TRUE(status.ok());
    ASSERT_TRUE(ExecSql(database,
        "drop table strofalin_meta;"
        "update words set form_id = 11 where id = 2;" // "мыла" in sentence 1
        "delete from words where sequence_id = 2 and form_id = 80;" // "спал"
        "insert into words values (100, 10, 10, 77);")); // of no sentence
    DatabaseCheckReport report;
    ASSERT_TRUE(CheckDatabase(database, dictionary, report).ok());
    EXPECT_FALSE(report.matches());
    EXPECT_FALSE(report.stamped);
    EXPECT_EQ(report.sentences, 3);
    EXPECT_EQ(report.differingSentences, 2);
    EXPECT_EQ(report.strayOccurrences, 1);
    ASSERT_EQ(report.examples.size(), 3);
    EXPECT_TRUE(report.examples[0].startsWith(
        QStringLiteral("предложение 1 «Мама мыла раму.»: по словарю "
                       "словоупотреблений 3, в базе 3, первое расхождение — 2-е")))
        << report.examples[0].toStdString();
    EXPECT_TRUE(report.examples[1].startsWith(QStringLiteral("предложение 2 «Кот спал.»")))
        << report.examples[1].toStdString();
    EXPECT_TRUE(report.examples[2].contains(QStringLiteral("предложения 77")))
        << report.examples[2].toStdString();
    EXPECT_EQ(QueryNumber(database, "select count(*) from sqlite_master where name = 'strofalin_meta'"), 0);
    EXPECT_TRUE(DatabaseCheckText(database, dictionary, report)
                    .contains(QStringLiteral("Версия словаря в базу не записана")));

    // A file that is no sentence database fails with the reason explained.
    const QString notADatabase = program.WriteFile("plain.db", "just text, no database");
    const Status failed = CheckDatabase(notADatabase, dictionary, report);
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.message().contains(QStringLiteral("не является базой предложений")))
        << failed.message().toStdString();
}

} // namespace
