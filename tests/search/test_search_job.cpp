#include "SearchFixtures.h"
#include "database/SqliteDatabase.h"
#include "search/DO_SEARCH.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSeparator = QString::fromLatin1(kSearchSeparator);

// The steps a window would run, recorded in the order the job calls them.
struct RecordingSteps : SearchSteps {
    QStringList paths;
    std::vector<SearchOptions> optionsByIndex; // the last entry serves further indexes
    QStringList events;
    QStringList failures;
    QStringList appended; // all appended lines, in order
    int32_t finishedFragments = -1;
    int32_t finishedSearches = -1;

    bool Connect(int index, QString& databasePath, SearchOptions& options) override
    {
        events << QStringLiteral("connect %1").arg(index);
        if (index >= paths.size())
            return false;
        databasePath = paths.at(index);
        if (!optionsByIndex.empty())
            options = optionsByIndex.at(std::min<size_t>(size_t(index), optionsByIndex.size() - 1));
        return true;
    }
    void ReportFailure(const QString& message) override
    {
        events << QStringLiteral("failure");
        failures << message;
    }
    void Append(const QStringList& resultLines) override
    {
        events << QStringLiteral("append %1").arg(resultLines.size());
        appended << resultLines;
    }
    void Finish(int32_t fragmentsFound, int32_t searchesRun) override
    {
        events << QStringLiteral("finish");
        finishedFragments = fragmentsFound;
        finishedSearches = searchesRun;
    }
};

SearchOptions Options(int32_t before, int32_t after, int32_t limit, bool exact)
{
    SearchOptions options;
    options.before = before;
    options.after = after;
    options.limit = limit;
    options.exact = exact;
    return options;
}

const QStringList kFirstBook = {
    QStringLiteral("Кот спал."), //
    QStringLiteral("Дом стоял в лесу."), //
    QStringLiteral("Коту не спалось дома."), //
    QStringLiteral("Пёс и кот."), //
    QStringLiteral("Пса видел кот у дома."), //
    QStringLiteral("Лес."),
};

class SearchJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dictionary_ = new WORDS_CHECKER;
        FillFixtureDictionary(*dictionary_);
        excluder_ = new WORDS_EXCLUDER;
    }
    static void TearDownTestSuite()
    {
        delete dictionary_;
        delete excluder_;
    }

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A copy of the template holding the sentences with ids from firstId on and
    // the occurrences of their dictionary words, cut as indexing cuts them.
    QString MakeDatabase(const QString& name, const QStringList& sentences, int32_t firstId = 1)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(STROFALIN_OUTPUT_DIR "/sample.db"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SqliteDatabase db;
        EXPECT_TRUE(db.Open(path).ok()) << db.lastError().toStdString();
        SqliteStatement sentence(db, QStringLiteral("insert into sequences values( :ID , :S , 1)"));
        SqliteStatement word(db, QStringLiteral("insert into words values( :ID , :F , :I , :S )"));
        int32_t wordId = 1;
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            const int32_t id = firstId + int32_t(i);
            sentence.BindInt(":ID", id).BindText(":S", sentences.at(i));
            EXPECT_TRUE(sentence.Run()) << sentence.error().toStdString();
            QStringList words;
            SplitWords(LowerCase(sentences.at(i)), words, kMaxWordLength);
            for (const QString& w : words) {
                int32_t formId = 0;
                int32_t initformId = 0;
                if (!dictionary_->Find(w, formId, initformId))
                    continue;
                word.BindInt(":ID", wordId++)
                    .BindInt(":F", formId)
                    .BindInt(":I", initformId)
                    .BindInt(":S", id);
                EXPECT_TRUE(word.Run()) << word.error().toStdString();
            }
        }
        return path;
    }

    QString MakeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    int Run(RecordingSteps& steps, const QStringList& lines)
    {
        shared_.query_lines = lines;
        shared_.database_count = int32_t(steps.paths.size());
        DO_SEARCH job(shared_, *dictionary_, *excluder_, steps);
        job.start();
        job.wait();
        return job.failedDatabases();
    }

    // One database, one set of options.
    QStringList Search(const QStringList& lines, const SearchOptions& options)
    {
        RecordingSteps steps;
        steps.paths = { MakeDatabase(QStringLiteral("search%1.db").arg(++searches_), kFirstBook) };
        steps.optionsByIndex = { options };
        EXPECT_EQ(Run(steps, lines), 0);
        EXPECT_TRUE(steps.failures.isEmpty()) << steps.failures.join(u'\n').toStdString();
        EXPECT_EQ(steps.events.last(), QStringLiteral("finish"));
        EXPECT_EQ(steps.finishedFragments, shared_.fragments_found);
        return steps.appended;
    }

    static inline WORDS_CHECKER* dictionary_ = nullptr;
    static inline WORDS_EXCLUDER* excluder_ = nullptr;
    QTemporaryDir dir_;
    SearchShared shared_;
    int searches_ = 0;
};

QStringList Fragment(std::initializer_list<int> sentenceNumbers)
{
    QStringList lines;
    for (int n : sentenceNumbers)
        lines << kFirstBook.at(n - 1);
    lines << kSeparator;
    return lines;
}

TEST_F(SearchJobTest, ExactModeMatchesOnlyTheTypedForms)
{
    EXPECT_EQ(Search({ QStringLiteral("кот дома") }, Options(0, 0, 20, true)), Fragment({ 5 }));
    EXPECT_EQ(shared_.fragments_found, 1);
    EXPECT_EQ(Search({ QStringLiteral("коту") }, Options(0, 0, 20, true)), Fragment({ 3 }));
}

TEST_F(SearchJobTest, InitialFormModeMatchesEveryFormOfTheWord)
{
    EXPECT_EQ(
        Search({ QStringLiteral("Кот ДОМА") }, Options(0, 0, 20, false)), Fragment({ 3 }) + Fragment({ 5 }));
    EXPECT_EQ(shared_.fragments_found, 2);
    // The same word twice, in two forms, gives what it gives once.
    EXPECT_EQ(Search({ QStringLiteral("пёс пса Пёс") }, Options(0, 0, 20, false)),
        Search({ QStringLiteral("пёс") }, Options(0, 0, 20, false)));
}

TEST_F(SearchJobTest, WordsThatNeverMeetYieldNothing)
{
    EXPECT_TRUE(Search({ QStringLiteral("пёс лес") }, Options(0, 0, 20, false)).isEmpty());
    EXPECT_EQ(shared_.fragments_found, 0);
}

TEST_F(SearchJobTest, SingleWordLineGivesAFragmentPerSentenceUpToTheLimit)
{
    const SearchOptions all = Options(0, 0, 20, false);
    EXPECT_EQ(Search({ QStringLiteral("кот") }, all),
        Fragment({ 1 }) + Fragment({ 3 }) + Fragment({ 4 }) + Fragment({ 5 }));
    EXPECT_EQ(Search({ QStringLiteral("кот") }, Options(0, 0, 2, false)), Fragment({ 1 }) + Fragment({ 3 }));
    EXPECT_EQ(shared_.fragments_found, 2);
    EXPECT_TRUE(Search({ QStringLiteral("кот") }, Options(0, 0, 0, false)).isEmpty());
}

TEST_F(SearchJobTest, ContextAtTheStartHoldsOnlyTheSentencesThatExist)
{
    EXPECT_EQ(Search({ QStringLiteral("кот") }, Options(2, 1, 1, true)), Fragment({ 1, 2 }));
    // and at the end likewise
    EXPECT_EQ(Search({ QStringLiteral("лес") }, Options(1, 3, 20, true)), Fragment({ 5, 6 }));
}

TEST_F(SearchJobTest, OverlappingFragmentsAreWrittenInFull)
{
    EXPECT_EQ(Search({ QStringLiteral("кот") }, Options(1, 1, 20, true)),
        Fragment({ 1, 2 }) + Fragment({ 3, 4, 5 }) + Fragment({ 4, 5, 6 }));
    EXPECT_EQ(shared_.fragments_found, 3);
}

TEST_F(SearchJobTest, EmptyAndUnknownOnlyLinesAddNothing)
{
    RecordingSteps steps;
    steps.paths = { MakeDatabase(QStringLiteral("one.db"), kFirstBook) };
    steps.optionsByIndex = { Options(0, 0, 20, false) };
    const QStringList lines = { QString(), QStringLiteral("лесу стоял!"), QStringLiteral(" .,!? "),
        QStringLiteral("пёс"), QStringLiteral("котокотокотокотокотокот") };
    EXPECT_EQ(Run(steps, lines), 0);
    EXPECT_EQ(steps.events, (QStringList { "connect 0", "append 4", "finish" }));
    EXPECT_EQ(steps.appended, Fragment({ 4 }) + Fragment({ 5 }));
    EXPECT_EQ(steps.finishedFragments, 2);
}

TEST_F(SearchJobTest, NoQueryLinesOnlyConnects)
{
    RecordingSteps steps;
    steps.paths
        = { MakeDatabase(QStringLiteral("a.db"), kFirstBook), MakeDatabase(QStringLiteral("b.db"), {}) };
    EXPECT_EQ(Run(steps, {}), 0);
    EXPECT_EQ(steps.events, (QStringList { "connect 0", "connect 1", "finish" }));
    EXPECT_EQ(steps.finishedFragments, 0);
}

TEST_F(SearchJobTest, TwoDatabasesGiveResultsInListOrder)
{
    RecordingSteps steps;
    const QStringList secondBook = { QStringLiteral("Кот пришёл домой."), QStringLiteral("Пёс убежал.") };
    steps.paths = { MakeDatabase(QStringLiteral("first.db"), kFirstBook),
        MakeDatabase(QStringLiteral("second.db"), secondBook, 100) };
    steps.optionsByIndex = { Options(0, 0, 20, true) };
    EXPECT_EQ(Run(steps, { QStringLiteral("кот"), QStringLiteral("пёс") }), 0);
    EXPECT_EQ(steps.events,
        (QStringList { "connect 0", "append 6", "append 2", "connect 1", "append 2", "append 2", "finish" }));
    const QStringList secondResults = { secondBook.at(0), kSeparator, secondBook.at(1), kSeparator };
    EXPECT_EQ(steps.appended,
        Fragment({ 1 }) + Fragment({ 4 }) + Fragment({ 5 }) + Fragment({ 4 }) + secondResults);
    EXPECT_EQ(steps.finishedFragments, 6);
    EXPECT_EQ(steps.finishedSearches, 1);
}

TEST_F(SearchJobTest, EveryRangeQueryCountsEvenWithoutRows)
{
    // An occurrence whose sentence row is missing still gives its separator line.
    const QString path = MakeDatabase(QStringLiteral("gap.db"), kFirstBook);
    SqliteDatabase db;
    ASSERT_TRUE(db.Open(path).ok());
    ASSERT_TRUE(db.Exec(QStringLiteral("insert into words values(1000, 30, 30, 50)")).ok());
    db.Close();
    RecordingSteps steps;
    steps.paths = { path };
    steps.optionsByIndex = { Options(0, 0, 20, true) };
    EXPECT_EQ(Run(steps, { QStringLiteral("лес") }), 0);
    EXPECT_EQ(steps.appended, Fragment({ 6 }) + QStringList { kSeparator });
    EXPECT_EQ(steps.finishedFragments, 2);
}

TEST_F(SearchJobTest, EachWordContributesAtMostItsFirst100000Sentences)
{
    // кот in sentences 1 to 100,003, пёс only in the last of them.
    const QString path = MakeDatabase(QStringLiteral("big.db"), {});
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        ASSERT_TRUE(db.Exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                           "where i < 100003) insert into words select i, 1, 1, i from n;"
                                           "insert into words values(200000, 10, 10, 100003);"
                                           "insert into sequences values(100003, 'Пёс и кот.', 1);")).ok());
    }
    RecordingSteps steps;
    steps.paths = { path };
    steps.optionsByIndex = { Options(0, 0, 20, true) };
    EXPECT_EQ(Run(steps, { QStringLiteral("пёс"), QStringLiteral("пёс кот"), QStringLiteral("кот пёс") }), 0);
    EXPECT_EQ(steps.appended, (QStringList { QStringLiteral("Пёс и кот."), kSeparator }));
    EXPECT_EQ(steps.finishedFragments, 1);
}

TEST_F(SearchJobTest, UnusableDatabasesAreReportedAndSkipped)
{
    const QString notThere = dir_.filePath(QStringLiteral("missing.db"));
    const QString text = MakeFile(QStringLiteral("notes.txt"), "Кот спал.\r\nЭто не база данных.\r\n");
    const QString empty = MakeFile(QStringLiteral("empty.db"), QByteArray());
    const QString wordsOnly = MakeDatabase(QStringLiteral("words-only.db"), kFirstBook);
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(wordsOnly).ok());
        ASSERT_TRUE(db.Exec(QStringLiteral("drop table sequences")).ok());
    }
    RecordingSteps steps;
    steps.paths = { MakeDatabase(QStringLiteral("first.db"), kFirstBook), notThere, text, empty, wordsOnly,
        MakeDatabase(QStringLiteral("last.db"), kFirstBook) };
    steps.optionsByIndex = { Options(0, 0, 20, true) };
    EXPECT_EQ(Run(steps, { QStringLiteral("пёс") }), 4);

    EXPECT_EQ(steps.events,
        (QStringList { "connect 0", "append 2", "connect 1", "failure", "connect 2", "failure", "connect 3",
            "failure", "connect 4", "failure", "connect 5", "append 2", "finish" }));
    const QStringList badPaths = { notThere, text, empty, wordsOnly };
    for (qsizetype i = 0; i < badPaths.size(); ++i) {
        EXPECT_TRUE(steps.failures.at(i).startsWith(QString::fromUtf8(kDatabaseConnectError)));
        EXPECT_TRUE(steps.failures.at(i).contains(badPaths.at(i))) << steps.failures.at(i).toStdString();
    }
    EXPECT_EQ(steps.finishedFragments, 2);
    EXPECT_FALSE(QFile::exists(notThere)) << "a search must never create a database file";
}

TEST_F(SearchJobTest, AVanishedListEntryIsReportedAndTheJobStillFinishes)
{
    RecordingSteps steps;
    steps.paths = { MakeDatabase(QStringLiteral("one.db"), kFirstBook) };
    steps.optionsByIndex = { Options(0, 0, 20, true) };
    shared_.query_lines = { QStringLiteral("пёс") };
    shared_.database_count = 2; // the second entry was removed while the job ran
    DO_SEARCH job(shared_, *dictionary_, *excluder_, steps);
    job.start();
    job.wait();
    EXPECT_EQ(job.failedDatabases(), 1);
    EXPECT_EQ(steps.events, (QStringList { "connect 0", "append 2", "connect 1", "failure", "finish" }));
}

TEST_F(SearchJobTest, OptionsOfADatabaseThatFailedToOpenAreNotKept)
{
    RecordingSteps steps;
    steps.paths
        = { MakeDatabase(QStringLiteral("one.db"), kFirstBook), dir_.filePath(QStringLiteral("gone.db")) };
    steps.optionsByIndex = { Options(1, 2, 3, true), Options(7, 8, 9, false) };
    EXPECT_EQ(Run(steps, { QStringLiteral("пёс") }), 1);
    EXPECT_EQ(shared_.options.before, 1);
    EXPECT_EQ(shared_.options.after, 2);
    EXPECT_EQ(shared_.options.limit, 3);
    EXPECT_TRUE(shared_.options.exact);
}

TEST_F(SearchJobTest, EachSearchCountsOnceAndStartsItsFragmentCountAfresh)
{
    RecordingSteps first;
    first.paths = { MakeDatabase(QStringLiteral("one.db"), kFirstBook) };
    first.optionsByIndex = { Options(0, 0, 20, false) };
    Run(first, { QStringLiteral("кот"), QStringLiteral("пёс") });
    EXPECT_EQ(first.finishedFragments, 6);
    EXPECT_EQ(first.finishedSearches, 1);

    RecordingSteps second;
    second.paths = first.paths;
    second.optionsByIndex = first.optionsByIndex;
    Run(second, { QStringLiteral("лес") });
    EXPECT_EQ(second.finishedFragments, 1);
    EXPECT_EQ(second.finishedSearches, 2);
}

TEST_F(SearchJobTest, ANeverFilledDatabaseGivesNoFragment)
{
    RecordingSteps steps;
    steps.paths = { MakeDatabase(QStringLiteral("fresh.db"), {}) };
    steps.optionsByIndex = { Options(1, 1, 20, false) };
    EXPECT_EQ(Run(steps, { QStringLiteral("кот дом") }), 0);
    EXPECT_EQ(steps.events, (QStringList { "connect 0", "finish" }));
}

} // namespace
