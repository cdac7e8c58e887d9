/*
 * Runs the search job against SQLite databases made in a temporary folder and checks the steps it
 * reports. MakeDatabase fills a copy of the template from sentences and the fixture dictionary, a
 * RecordingSteps names the databases and receives the job's callbacks, and Run starts the job and
 * waits for it. Expected text is put together from sentence numbers by Fragment and compared with
 * the recorded lines. The recorder has no lock, so tests read it only after the wait. Within a
 * test, shared_ passes from one search to the next and carries the counts.
 */
#include "SearchFixtures.h"
#include "database/BuildStamp.h"
#include "database/Maintenance.h"
#include "database/SqliteDatabase.h"
#include "dictionary/WordLookup.h"
#include "search/DO_SEARCH.h"
#include "search/ResultExport.h"
#include "search/MatchedWords.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Stays outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, that is, in the namespace of the printed type.
void PrintTo(const SearchFragment& f, std::ostream* os)
{
    *os << "{line " << f.queryLineIndex << " '" << f.queryLine.toStdString() << "', "
        << f.databasePath.toStdString() << ", hit " << f.hitSentenceId << ", book " << f.book.id << " '"
        << f.book.title.toStdString() << "' " << f.book.filename.toStdString() << ", sentences";
    for (const FragmentSentence& sentence : f.sentences)
        *os << ' ' << sentence.id << ":'" << sentence.text.toStdString() << '\'';
    *os << '}';
}

namespace {

const QString kSeparator = QString::fromLatin1(kSearchSeparator);

// The steps a window would run, recorded in the order the job calls them.
struct RecordingSteps : SearchSteps {
    // Must be set before the job is built: Request copies the list into the request, and Append
    // looks up each batch's database in it to name it d0, d1 and so on.
    QStringList paths; // the databases of the request
    QStringList events;
    QStringList failures;
    QStringList warnings;
    QList<SearchFragment> fragments; // all appended fragments, in order
    // Separator lines are included, so a fragment of two sentences adds three entries.
    QStringList appended; // the lines of the result text of all appends, in order
    // Both counts stay at -1 until the finish step is called, which tells a search that found 0
    // from one that never finished.
    int32_t finishedFragments = -1;
    int32_t finishedSearches = -1;
    // Called from inside the append step, so the job is still in the middle of its run when it
    // executes. Tests use it to write to the database or to stop the job at that moment.
    std::function<void()> onAppend;

    void ReportFailure(const QString& message) override
    {
        events << QStringLiteral("failure");
        failures << message;
    }
    void ReportWarning(const QString& message) override
    {
        events << QStringLiteral("warning");
        warnings << message;
    }
    void Append(const QList<SearchFragment>& batch) override
    {
        // ResultText ends every line with LF. Without the chop below, split would add an empty
        // last entry and each count would be one too high.
        QString text = ResultText(batch);
        text.chop(1); // the last line's end
        const QStringList lines = text.split(u'\n');
        // Writes an event such as "append d0 4": first database of the request, four lines, for
        // example two fragments of one sentence and a separator each. The batch must not be empty,
        // as first() is called on it. A path listed twice gets the index of its first place in the
        // list.
        events << QStringLiteral("append d%1 %2")
                      .arg(paths.indexOf(batch.first().databasePath))
                      .arg(lines.size());
        appended << lines;
        fragments << batch;
        // Runs after the batch is recorded, so a stop requested from here still leaves this batch
        // in the record.
        if (onAppend)
            onAppend();
    }
    void Finish(int32_t fragmentsFound, int32_t searchesRun) override
    {
        events << QStringLiteral("finish");
        finishedFragments = fragmentsFound;
        finishedSearches = searchesRun;
    }
};

// The limit counts fragments for one query line in one database, not for the whole search: with a
// limit of 100, four lines over two databases can give 800. The values before and after are
// numbers of context sentences around a hit.
SearchOptions Options(int32_t before, int32_t after, int32_t limit, bool exact)
{
    SearchOptions options;
    options.before = before;
    options.after = after;
    options.limit = limit;
    options.exact = exact;
    return options;
}

// Sentence numbers in the tests are index + 1. Exact кот is in 1, 4 and 5, and its form Коту in 3;
// Пёс is in 4 and Пса in 5; Дом is in 2 and дома in 3 and 5; Лес is in 6. The word лесу in
// sentence 2 is not found by лес. Changing a sentence changes the expected hits of most tests
// below.
const QStringList kFirstBook = {
    QStringLiteral("Кот спал."), //
    QStringLiteral("Дом стоял в лесу."), //
    QStringLiteral("Коту не спалось дома."), //
    QStringLiteral("Пёс и кот."), //
    QStringLiteral("Пса видел кот у дома."), //
    QStringLiteral("Лес."),
};

// GoogleTest makes a new fixture object for each test, so the folder, shared_ and searches_ start
// afresh every time, while the dictionary and the excluder are static and serve the whole suite.
class SearchJobTest : public ::testing::Test {
protected:
    // Fills the dictionary once for all tests. The job and MakeDatabase both look words up in it,
    // so the form ids stored in a database agree with those the search asks for.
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
        // QFile::copy also copies the permissions, so a read-only template would give a copy that
        // the inserts below could not write to.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SqliteDatabase db;
        EXPECT_TRUE(db.Open(path).ok()) << db.lastError().toStdString();
        // Every sentence starts in book 1, though MakeDatabase adds no books row itself; a test
        // that needs books inserts them and moves sentences with an update. Both statements are
        // declared after db and so are destroyed before it.
        SqliteStatement sentence(db, QStringLiteral("insert into sequences values( :ID , :S , 1)"));
        SqliteStatement word(db, QStringLiteral("insert into words values( :ID , :F , :I , :S )"));
        // Runs on across all sentences, because it is the id of an occurrence, not a position in a
        // sentence. Rows that tests add by hand use ids from 1000 up to stay clear of these.
        int32_t wordId = 1;
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            const int32_t id = firstId + int32_t(i);
            sentence.BindInt(":ID", id).BindText(":S", sentences.at(i));
            EXPECT_TRUE(sentence.Run()) << sentence.error().toStdString();
            QStringList words;
            // Lowered before the lookup, so that Кот at the start of a sentence is stored as the
            // form кот.
            SplitWords(LowerCase(sentences.at(i)), words, kMaxWordLength);
            for (const QString& w : words) {
                int32_t formId = 0;
                int32_t initformId = 0;
                // Words outside the dictionary are left out, so the result looks like a database
                // built without them, which the unknown-word warning relies on.
                if (!dictionary_->Find(w, formId, initformId))
                    continue;
                word.BindInt(":ID", wordId++)
                    .BindInt(":F", formId)
                    .BindInt(":I", initformId)
                    .BindInt(":S", id);
                EXPECT_TRUE(word.Run()) << word.error().toStdString();
            }
        }
        // As every database that indexing fills ends.
        EXPECT_TRUE(CreateSearchIndexes(db).ok());
        return path;
    }

    QString MakeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes are flushed when the QFile is destroyed at the end of this method, before a
        // caller uses the path.
        file.write(content);
        return path;
    }

    // Runs one whole search and returns how many databases failed. The wait makes the recorded
    // steps complete and readable; tests that must act between building the job and starting it
    // create DO_SEARCH themselves.
    int Run(RecordingSteps& steps, const QStringList& lines, const SearchOptions& options)
    {
        DO_SEARCH job(Request(steps, lines, options), shared_, *dictionary_, *excluder_, steps);
        job.start();
        job.wait();
        return job.failedDatabases();
    }

    static SearchRequest Request(
        const RecordingSteps& steps, const QStringList& lines, const SearchOptions& options)
    {
        SearchRequest request;
        request.databases = steps.paths;
        request.query_lines = lines;
        request.options = options;
        return request;
    }

    // One database, one set of options.
    QStringList Search(const QStringList& lines, const SearchOptions& options)
    {
        RecordingSteps steps;
        // Each call needs a new file name, since QFile::copy does not overwrite an existing file
        // and a test may search several times.
        steps.paths = { MakeDatabase(QStringLiteral("search%1.db").arg(++searches_), kFirstBook) };
        EXPECT_EQ(Run(steps, lines, options), 0);
        EXPECT_TRUE(steps.failures.isEmpty()) << steps.failures.join(u'\n').toStdString();
        EXPECT_EQ(steps.events.last(), QStringLiteral("finish"));
        // The count given to the finish step and the one left in shared_ must agree, so tests
        // using Search may check either.
        EXPECT_EQ(steps.finishedFragments, shared_.fragments_found);
        return steps.appended;
    }

    static inline WORDS_CHECKER* dictionary_ = nullptr;
    static inline WORDS_EXCLUDER* excluder_ = nullptr;
    QTemporaryDir dir_;
    // Handed to every job of a test. Its fragment count starts again with each search, while the
    // number of searches keeps growing.
    SearchShared shared_;
    int searches_ = 0;
};

// Builds the expected lines of one fragment from 1-based sentence numbers: Fragment({ 5 }) gives
// kFirstBook.at(4) and the separator. Adding the results of several calls gives the expected text
// of several fragments.
QStringList Fragment(std::initializer_list<int> sentenceNumbers)
{
    QStringList lines;
    for (int n : sentenceNumbers)
        lines << kFirstBook.at(n - 1);
    lines << kSeparator;
    return lines;
}

// Both typed forms have to be in the same sentence. кот is in 1, 4 and 5 and дома in 3 and 5, so
// only 5 is left; Коту in sentence 3 does not count as кот here.
TEST_F(SearchJobTest, ExactModeMatchesOnlyTheTypedForms)
{
    EXPECT_EQ(Search({ QStringLiteral("кот дома") }, Options(0, 0, 20, true)), Fragment({ 5 }));
    EXPECT_EQ(shared_.fragments_found, 1);
    EXPECT_EQ(Search({ QStringLiteral("коту") }, Options(0, 0, 20, true)), Fragment({ 3 }));
}

// Any form of each word will do, and the case of the query does not matter. Forms of кот are in 1,
// 3, 4 and 5, forms of дом in 2, 3 and 5, so 3 and 5 have both.
TEST_F(SearchJobTest, InitialFormModeMatchesEveryFormOfTheWord)
{
    EXPECT_EQ(
        Search({ QStringLiteral("Кот ДОМА") }, Options(0, 0, 20, false)), Fragment({ 3 }) + Fragment({ 5 }));
    EXPECT_EQ(shared_.fragments_found, 2);
    // The same word twice, in two forms, gives what it gives once.
    EXPECT_EQ(Search({ QStringLiteral("пёс пса Пёс") }, Options(0, 0, 20, false)),
        Search({ QStringLiteral("пёс") }, Options(0, 0, 20, false)));
}

// Forms of пёс are in sentences 4 and 5 and лес only in 6. Both words are known and have
// occurrences, but no sentence holds both.
TEST_F(SearchJobTest, WordsThatNeverMeetYieldNothing)
{
    EXPECT_TRUE(Search({ QStringLiteral("пёс лес") }, Options(0, 0, 20, false)).isEmpty());
    EXPECT_EQ(shared_.fragments_found, 0);
}

// The limit keeps the first hits in sentence order: of 1, 3, 4 and 5, a limit of 2 leaves 1 and 3.
// A limit of 0 gives no fragments and does not mean unlimited.
TEST_F(SearchJobTest, SingleWordLineGivesAFragmentPerSentenceUpToTheLimit)
{
    const SearchOptions all = Options(0, 0, 20, false);
    EXPECT_EQ(Search({ QStringLiteral("кот") }, all),
        Fragment({ 1 }) + Fragment({ 3 }) + Fragment({ 4 }) + Fragment({ 5 }));
    EXPECT_EQ(Search({ QStringLiteral("кот") }, Options(0, 0, 2, false)), Fragment({ 1 }) + Fragment({ 3 }));
    EXPECT_EQ(shared_.fragments_found, 2);
    EXPECT_TRUE(Search({ QStringLiteral("кот") }, Options(0, 0, 0, false)).isEmpty());
}

// Hit 1 asks for two sentences before it and gets none, and the limit of 1 stops the search there.
// Hit 6 asks for three after it and gets none.
TEST_F(SearchJobTest, ContextAtTheStartHoldsOnlyTheSentencesThatExist)
{
    EXPECT_EQ(Search({ QStringLiteral("кот") }, Options(2, 1, 1, true)), Fragment({ 1, 2 }));
    // and at the end likewise
    EXPECT_EQ(Search({ QStringLiteral("лес") }, Options(1, 3, 20, true)), Fragment({ 5, 6 }));
}

// Exact кот hits 1, 4 and 5. With one sentence on each side, the last two fragments both contain 4
// and 5; they are neither merged nor shortened.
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
    // Only the fourth line finds anything: forms of пёс in 4 and 5, so two fragments and four
    // lines. The other lines cause no append step at all, not one with an empty batch.
    const QStringList lines = { QString(), QStringLiteral("лесу стоял!"), QStringLiteral(" .,!? "),
        QStringLiteral("пёс"), QStringLiteral("котокотокотокотокотокот") };
    EXPECT_EQ(Run(steps, lines, Options(0, 0, 20, false)), 0);
    // The database holds dictionary words only (as databases built before
    // words outside the dictionary were stored): the line that asks for such
    // words says so once and finds nothing.
    EXPECT_EQ(steps.events, (QStringList { "warning", "append d0 4", "finish" }));
    ASSERT_EQ(steps.warnings.size(), 1);
    EXPECT_TRUE(steps.warnings.front().contains(QStringLiteral("база построена без слов вне словаря")));
    EXPECT_EQ(steps.appended, Fragment({ 4 }) + Fragment({ 5 }));
    EXPECT_EQ(steps.finishedFragments, 2);
}

// A request without lines is valid. An empty database counts as usable as well, so nothing fails
// and the finish step still comes, with 0 fragments.
TEST_F(SearchJobTest, NoQueryLinesOnlyOpensTheDatabases)
{
    RecordingSteps steps;
    steps.paths
        = { MakeDatabase(QStringLiteral("a.db"), kFirstBook), MakeDatabase(QStringLiteral("b.db"), {}) };
    EXPECT_EQ(Run(steps, {}, Options(0, 0, 20, false)), 0);
    EXPECT_EQ(steps.events, (QStringList { "finish" }));
    EXPECT_EQ(steps.finishedFragments, 0);
}

// The databases are the outer loop and the query lines the inner one. Exact кот gives three
// fragments in the first database and пёс one, so six and two lines; the second database gives one
// for each, 3 + 1 + 1 + 1 = 6 in total. The whole request counts as one search.
TEST_F(SearchJobTest, TwoDatabasesGiveResultsInListOrder)
{
    RecordingSteps steps;
    const QStringList secondBook = { QStringLiteral("Кот пришёл домой."), QStringLiteral("Пёс убежал.") };
    steps.paths = { MakeDatabase(QStringLiteral("first.db"), kFirstBook),
        MakeDatabase(QStringLiteral("second.db"), secondBook, 100) };
    EXPECT_EQ(Run(steps, { QStringLiteral("кот"), QStringLiteral("пёс") }, Options(0, 0, 20, true)), 0);
    EXPECT_EQ(
        steps.events, (QStringList { "append d0 6", "append d0 2", "append d1 2", "append d1 2", "finish" }));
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
    // Adds an occurrence of the form that лес finds, in sentence 50, which has no row in
    // sequences.
    ASSERT_TRUE(db.Exec(QStringLiteral("insert into words values(1000, 30, 30, 50)")).ok());
    db.Close();
    RecordingSteps steps;
    steps.paths = { path };
    EXPECT_EQ(Run(steps, { QStringLiteral("лес") }, Options(0, 0, 20, true)), 0);
    EXPECT_EQ(steps.appended, Fragment({ 6 }) + QStringList { kSeparator });
    EXPECT_EQ(steps.finishedFragments, 2);
    ASSERT_EQ(steps.fragments.size(), 2);
    EXPECT_EQ(steps.fragments.at(1).hitSentenceId, 50);
    EXPECT_TRUE(steps.fragments.at(1).sentences.isEmpty());
    // The book is reached through the sentence row, so without that row the fragment keeps the
    // default BookInfo.
    EXPECT_EQ(steps.fragments.at(1).book, BookInfo());
}

TEST_F(SearchJobTest, EachWordContributesAtMostItsFirst100000Sentences)
{
    // кот in sentences 1 to 100,003, пёс only in the last of them.
    const QString path = MakeDatabase(QStringLiteral("big.db"), {});
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        // Sentence 100003 is кот's 100,003rd occurrence but the first one of пёс. The line пёс
        // therefore finds it, while пёс кот and кот пёс do not, whichever word comes first: кот's
        // share ends at sentence 100000. One sentence row is enough, since no other sentence
        // becomes a hit.
        ASSERT_TRUE(db.Exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                           "where i < 100003) insert into words select i, 1, 1, i from n;"
                                           "insert into words values(200000, 10, 10, 100003);"
                                           "insert into sequences values(100003, 'Пёс и кот.', 1);"))
                        .ok());
    }
    RecordingSteps steps;
    steps.paths = { path };
    EXPECT_EQ(Run(steps, { QStringLiteral("пёс"), QStringLiteral("пёс кот"), QStringLiteral("кот пёс") },
                  Options(0, 0, 20, true)),
        0);
    EXPECT_EQ(steps.appended, (QStringList { QStringLiteral("Пёс и кот."), kSeparator }));
    EXPECT_EQ(steps.finishedFragments, 1);
}

// The hits are found by stepping the words' queries side by side in sentence
// order; rows that come out of that order (a sentence id stored as text sorts
// after every number and reads as 0) make the search take every row as
// returned, so the fragments keep the order of the first word's rows.
TEST_F(SearchJobTest, RowsOutOfSentenceOrderKeepTheOrderTheQueryReturned)
{
    const QString path = MakeDatabase(QStringLiteral("disorder.db"), kFirstBook);
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        ASSERT_TRUE(db.Exec(QStringLiteral("insert into words values(1000, 1, 1, 'x')")).ok());
    }
    RecordingSteps steps;
    steps.paths = { path };
    EXPECT_EQ(Run(steps, { QStringLiteral("кот"), QStringLiteral("кот пёс") }, Options(0, 0, 20, true)), 0);
    // The rows of кот come as 1, 4, 5 and then the text value, read as sentence 0, which has no
    // row and so gives a lone separator. The second line still finds sentence 4, where both words
    // meet.
    EXPECT_EQ(steps.appended,
        Fragment({ 1 }) + Fragment({ 4 }) + Fragment({ 5 }) + QStringList { kSeparator } + Fragment({ 4 }));
    ASSERT_EQ(steps.fragments.size(), 5);
    EXPECT_EQ(steps.fragments.at(3).hitSentenceId, 0);
}

// The line's queries share one read lock, which is given up before the window
// runs the append step: an import may write while the window shows a line.
TEST_F(SearchJobTest, TheDatabaseIsNotLockedWhileTheWindowAppends)
{
    const QString path = MakeDatabase(QStringLiteral("unlocked.db"), kFirstBook);
    SqliteDatabase writer;
    ASSERT_TRUE(writer.Open(path).ok());
    // With no waiting time, a write that meets a lock fails at once and is recorded with its
    // message, instead of waiting until the job lets go.
    writer.SetBusyTimeout(0);
    RecordingSteps steps;
    steps.paths = { path };
    QStringList writes;
    int32_t nextId = 100;
    // Each call writes under a new id, 100 and then 101, so the second insert cannot fail on a
    // duplicate key. The added sentence has no rows in words and so does not change what the
    // second line finds. Both lines have hits, which gives exactly two writes.
    steps.onAppend = [&] {
        const Status written = writer.Exec(
            QStringLiteral("begin immediate; insert into sequences values(%1, 'Лес.', 1); commit")
                .arg(nextId++));
        writes << (written.ok() ? QStringLiteral("ok") : written.message());
    };
    EXPECT_EQ(Run(steps, { QStringLiteral("кот"), QStringLiteral("дом") }, Options(0, 0, 20, false)), 0);
    EXPECT_EQ(writes, (QStringList { "ok", "ok" }));
}

// Four kinds of unusable database sit between two good ones. Each is reported once and counted
// once, and the search goes on, so the last database still appends as d5.
TEST_F(SearchJobTest, UnusableDatabasesAreReportedAndSkipped)
{
    const QString notThere = dir_.filePath(QStringLiteral("missing.db"));
    const QString text = MakeFile(QStringLiteral("notes.txt"), "Кот спал.\r\nЭто не база данных.\r\n");
    // SQLite opens a zero-length file as a database without tables, so a successful open alone
    // does not show that a file can be searched.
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
    EXPECT_EQ(Run(steps, { QStringLiteral("пёс") }, Options(0, 0, 20, true)), 4);

    EXPECT_EQ(steps.events,
        (QStringList { "append d0 2", "failure", "failure", "failure", "failure", "append d5 2", "finish" }));
    const QStringList badPaths = { notThere, text, empty, wordsOnly };
    for (qsizetype i = 0; i < badPaths.size(); ++i) {
        // The failures come in list order, so entry i belongs to badPaths.at(i).
        EXPECT_TRUE(steps.failures.at(i).startsWith(QString::fromUtf8(kDatabaseConnectError)));
        EXPECT_TRUE(steps.failures.at(i).contains(badPaths.at(i))) << steps.failures.at(i).toStdString();
    }
    EXPECT_EQ(steps.finishedFragments, 2);
    EXPECT_FALSE(QFile::exists(notThere)) << "a search must never create a database file";
}

TEST_F(SearchJobTest, ADatabaseRemovedAfterTheRequestIsReportedAndTheJobStillFinishes)
{
    RecordingSteps steps;
    steps.paths = { MakeDatabase(QStringLiteral("one.db"), kFirstBook),
        MakeDatabase(QStringLiteral("two.db"), kFirstBook) };
    // The request is built while both files exist and one is removed before the start, which is
    // why this test does not use Run(). The job has to notice the loss when it reaches the
    // database.
    const SearchRequest request = Request(steps, { QStringLiteral("пёс") }, Options(0, 0, 20, true));
    ASSERT_TRUE(QFile::remove(steps.paths.at(1))); // removed before the job reached it
    DO_SEARCH job(request, shared_, *dictionary_, *excluder_, steps);
    job.start();
    job.wait();
    EXPECT_EQ(job.failedDatabases(), 1);
    EXPECT_EQ(steps.events, (QStringList { "append d0 2", "failure", "finish" }));
    EXPECT_TRUE(steps.failures.at(0).contains(steps.paths.at(1)));
}

TEST_F(SearchJobTest, TheRequestsOptionsHoldForEveryDatabaseAlsoAfterAFailedOne)
{
    RecordingSteps steps;
    const QString one = MakeDatabase(QStringLiteral("one.db"), kFirstBook);
    // The same database stands on both sides of a missing one, so equal results show that the
    // failure left the options unchanged. Both good runs are recorded as d0, because the index is
    // looked up by path.
    steps.paths = { one, dir_.filePath(QStringLiteral("gone.db")), one };
    // Exact "кот": sentences 1, 4 and 5; the limit keeps two of them.
    EXPECT_EQ(Run(steps, { QStringLiteral("кот") }, Options(1, 2, 2, true)), 1);
    // Hit 1 has nothing before it and takes 2 and 3 after it; hit 4 takes 3 before it and 5 and 6
    // after it. With two separators that is 3 + 1 + 4 + 1 = 9 lines.
    const QStringList perDatabase = Fragment({ 1, 2, 3 }) + Fragment({ 3, 4, 5, 6 });
    EXPECT_EQ(steps.events, (QStringList { "append d0 9", "failure", "append d0 9", "finish" }));
    EXPECT_EQ(steps.appended, perDatabase + perDatabase);
}

// Both runs share shared_. The first finds кот in four sentences and пёс in two, 6 in all; the
// second reports 1, not 7, while its search count rises to 2.
TEST_F(SearchJobTest, EachSearchCountsOnceAndStartsItsFragmentCountAfresh)
{
    RecordingSteps first;
    first.paths = { MakeDatabase(QStringLiteral("one.db"), kFirstBook) };
    Run(first, { QStringLiteral("кот"), QStringLiteral("пёс") }, Options(0, 0, 20, false));
    EXPECT_EQ(first.finishedFragments, 6);
    EXPECT_EQ(first.finishedSearches, 1);

    RecordingSteps second;
    second.paths = first.paths;
    Run(second, { QStringLiteral("лес") }, Options(0, 0, 20, false));
    EXPECT_EQ(second.finishedFragments, 1);
    EXPECT_EQ(second.finishedSearches, 2);
}

// The words are in the dictionary but the database has no occurrences. That is neither a failure
// nor a reason for a warning.
TEST_F(SearchJobTest, ANeverFilledDatabaseGivesNoFragment)
{
    RecordingSteps steps;
    steps.paths = { MakeDatabase(QStringLiteral("fresh.db"), {}) };
    EXPECT_EQ(Run(steps, { QStringLiteral("кот дом") }, Options(1, 1, 20, false)), 0);
    EXPECT_EQ(steps.events, (QStringList { "finish" }));
}

// Every fragment carries its query line, database, hit, the hit's book and its
// sentences with their ids; a database without `books` is searched all the same.
TEST_F(SearchJobTest, FragmentsCarryTheirLineDatabaseBookAndSentences)
{
    const QString withBooks = MakeDatabase(QStringLiteral("books.db"), kFirstBook);
    const QString withoutBooks = MakeDatabase(QStringLiteral("no-books.db"), kFirstBook);
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(withBooks).ok());
        // Leaves sentences 1 to 3 in book 1, puts 4 and 5 in book 2, and gives 6 a book id that
        // has no row in books.
        ASSERT_TRUE(db.Exec(QStringLiteral("insert into books(id, filename, title, filesize) values (1, "
                                           "'/texts/first.txt', 'first', 10),"
                                           " (2, '/texts/second.txt', 'second', 20);"
                                           "update sequences set book_id = 2 where id >= 4; update sequences "
                                           "set book_id = -1 where id = 6;"))
                        .ok());
    }
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(withoutBooks).ok());
        // All sentences here keep book id 1, so context is not cut, but with no table to read a
        // title from, each fragment gets the empty book.
        ASSERT_TRUE(db.Exec(QStringLiteral("drop table books")).ok());
    }
    RecordingSteps steps;
    steps.paths = { withBooks, withoutBooks };
    const QStringList lines = { QStringLiteral("Пёс"), QStringLiteral("лес") };
    EXPECT_EQ(Run(steps, lines, Options(1, 0, 20, false)), 0);

    const auto sentences = [](std::initializer_list<int> numbers) {
        QList<FragmentSentence> list;
        for (int n : numbers)
            list.append({ n, kFirstBook.at(n - 1) });
        return list;
    };
    // The order is id, title, file name, unlike the insert above, which names the file before the
    // title.
    const BookInfo second { 2, QStringLiteral("second"), QStringLiteral("/texts/second.txt") };
    // Context stays within the hit's book. Sentence 6 has no books row.
    // The matched words of the hit sentence, as the highlighting marks them.
    const auto matches = [&](int line, int hit) {
        return MatchedWords(kFirstBook.at(hit - 1), lines.at(line), *dictionary_, false);
    };
    // With one sentence before the hit, hit 4 in the first database stands alone, because 3 is in
    // another book, and so does 6. In the second database the same hits keep sentences 3 and 5 as
    // context.
    const QList<SearchFragment> expected = {
        { 0, lines.at(0), withBooks, 4, second, sentences({ 4 }), matches(0, 4) },
        { 0, lines.at(0), withBooks, 5, second, sentences({ 4, 5 }), matches(0, 5) },
        { 1, lines.at(1), withBooks, 6, BookInfo(), sentences({ 6 }), matches(1, 6) },
        { 0, lines.at(0), withoutBooks, 4, BookInfo(), sentences({ 3, 4 }), matches(0, 4) },
        { 0, lines.at(0), withoutBooks, 5, BookInfo(), sentences({ 4, 5 }), matches(0, 5) },
        { 1, lines.at(1), withoutBooks, 6, BookInfo(), sentences({ 5, 6 }), matches(1, 6) },
    };
    // The expected words come from the same function the export uses, so this pins one real match
    // and keeps the comparison from passing on empty lists alone.
    EXPECT_EQ(matches(0, 5).size(), 1); // «Пса»
    EXPECT_EQ(steps.fragments, expected);
    // Fragments of 1 and 2 sentences with their separators make 2 + 3 = 5 lines; in the second
    // database two fragments of 2 sentences make 6.
    EXPECT_EQ(
        steps.events, (QStringList { "append d0 5", "append d0 2", "append d1 6", "append d1 3", "finish" }));
}

// A hit in a book's last sentence took its "after" context from the first
// sentence of the next book (and one in a first sentence its "before" from the
// book before), under the hit's book. The fragment, the result text and the
// export records now hold the hit's book only.
TEST_F(SearchJobTest, ContextCrossesBooks)
{
    const QString path = MakeDatabase(QStringLiteral("two-books.db"), kFirstBook);
    ASSERT_TRUE(ExecSql(path,
        "insert into books(id, filename, title, filesize) values (1, '/texts/first.txt', "
        "'first', 10), (2, '/texts/second.txt', 'second', 20);"
        "update sequences set book_id = 2 where id >= 4;"));
    RecordingSteps steps;
    steps.paths = { path };
    // "коту" ends the first book (sentence 3), "пёс" starts the second (sentence 4).
    EXPECT_EQ(Run(steps, { QStringLiteral("коту"), QStringLiteral("пёс и") }, Options(2, 2, 20, true)), 0);
    ASSERT_EQ(steps.fragments.size(), 2);
    const SearchFragment& last = steps.fragments[0];
    const SearchFragment& first = steps.fragments[1];
    EXPECT_EQ(last.book.title, QStringLiteral("first"));
    EXPECT_EQ(first.book.title, QStringLiteral("second"));
    // Each hit asks for two sentences on both sides. Hit 3 gets 1 and 2 but not 4 and 5, and hit 4
    // gets 5 and 6 but not 2 and 3, so neither fragment crosses from one book to the other.
    EXPECT_EQ(steps.appended, Fragment({ 1, 2, 3 }) + Fragment({ 4, 5, 6 }));

    const ResultRecord lastRecord = MakeResultRecord(last);
    // The record splits the fragment around the hit and joins the context sentences with a space.
    EXPECT_EQ(lastRecord.contextBefore, kFirstBook[0] + u' ' + kFirstBook[1]);
    EXPECT_EQ(lastRecord.contextAfter, QString());
    const ResultRecord firstRecord = MakeResultRecord(first);
    EXPECT_EQ(firstRecord.contextBefore, QString());
    EXPECT_EQ(firstRecord.contextAfter, kFirstBook[4] + u' ' + kFirstBook[5]);
    const QByteArray json = ResultJson(lastRecord);
    EXPECT_TRUE(json.contains("\"context_after\":\"\"")) << json.toStdString();
    // kFirstBook[3] is sentence 4, the first of the next book, which must not reach either export
    // of the hit in sentence 3.
    EXPECT_FALSE(json.contains(kFirstBook[3].toUtf8())) << json.toStdString();
    EXPECT_FALSE(ResultsCsv({ lastRecord }).contains(kFirstBook[3]));
}

// A database without its search indexes (an indexing run killed before it
// built them) made every search a full scan and said nothing. Now the first
// search that meets it says so once, naming the menu command that builds them.
TEST_F(SearchJobTest, MissingSearchIndexesAreNeverMentioned)
{
    const QString path = MakeDatabase(QStringLiteral("no-indexes.db"), kFirstBook);
    // Removes the two indexes that MakeDatabase created, leaving all rows in place, so the results
    // must be the same as with them.
    ASSERT_TRUE(ExecSql(path, "drop index words_form_id; drop index words_initform_id;"));
    RecordingSteps steps;
    steps.paths = { path, MakeDatabase(QStringLiteral("indexed.db"), kFirstBook) };
    EXPECT_EQ(Run(steps, { QStringLiteral("лес"), QStringLiteral("пёс") }, Options(0, 0, 20, false)), 0);
    // The warning comes once, before the first results of its database, and is not repeated for
    // the second line. The indexed database gives none.
    EXPECT_EQ(steps.events,
        (QStringList { "warning", "append d0 2", "append d0 4", "append d1 2", "append d1 4", "finish" }));
    ASSERT_EQ(steps.warnings.size(), 1);
    EXPECT_TRUE(steps.warnings[0].contains(path)) << steps.warnings[0].toStdString();
    EXPECT_TRUE(steps.warnings[0].contains(QString::fromUtf8(kCreateIndexesCommand)))
        << steps.warnings[0].toStdString();

    RecordingSteps again; // the same program run: told once is enough
    again.paths = { path };
    EXPECT_EQ(Run(again, { QStringLiteral("лес") }, Options(0, 0, 20, false)), 0);
    EXPECT_TRUE(again.warnings.isEmpty());
}

// A sentence table without book ids (not made from the template) is still
// searched; its fragments get the empty book.
TEST_F(SearchJobTest, SentencesWithoutBookIdsGiveFragmentsWithoutBooks)
{
    const QString path = MakeDatabase(QStringLiteral("no-book-ids.db"), kFirstBook);
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        // Copies only the id and the text into a new table and gives it the old name, so book_id
        // is gone. The books row is added to show that the empty book comes from the sentences and
        // not from an empty books table.
        ASSERT_TRUE(db.Exec(QStringLiteral("insert into books(id, filename, title, filesize) values (1, "
                                           "'/texts/first.txt', 'first', 10);"
                                           "create table plain(id integer primary key, sequence text);"
                                           "insert into plain select id, sequence from sequences;"
                                           "drop table sequences; alter table plain rename to sequences;"))
                        .ok());
    }
    RecordingSteps steps;
    steps.paths = { path };
    EXPECT_EQ(Run(steps, { QStringLiteral("лес") }, Options(1, 0, 20, false)), 0);
    ASSERT_EQ(steps.fragments.size(), 1);
    EXPECT_EQ(steps.fragments.at(0).book, BookInfo());
    // Without book ids there is no boundary to stop at, so the context sentence 5 is kept.
    EXPECT_EQ(steps.appended, Fragment({ 5, 6 }));
}

// A search over a large database is asked to stop from within its first append
// step: nothing further is reported, not even the finish step.
TEST_F(SearchJobTest, AStoppedSearchReportsNothingFurther)
{
    const QString path = MakeDatabase(QStringLiteral("large.db"), {});
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(path).ok());
        ASSERT_TRUE(
            db.Exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                   "where i < 50000) insert into words select i, 1, 1, i from n;"
                                   "with recursive n(i) as (select 1 union all select i + 1 from n "
                                   "where i < 50000) insert into sequences select i, 'Кот.', 1 from n;"))
                .ok());
    }
    const QStringList lines(4, QStringLiteral("кот"));
    const SearchOptions options = Options(0, 0, 100, true);

    RecordingSteps full;
    full.paths = { path, path };
    EXPECT_EQ(Run(full, lines, options), 0);
    // Four lines in two databases with 100 fragments each. This full run is the reference for the
    // stopped one.
    EXPECT_EQ(full.fragments.size(), 800);
    EXPECT_EQ(full.events.last(), QStringLiteral("finish"));

    RecordingSteps stopped;
    stopped.paths = full.paths;
    // Built here and not through Run(), because the callback needs the job itself. It is set after
    // the job is constructed and before the start, so the first append step already finds it.
    DO_SEARCH job(Request(stopped, lines, options), shared_, *dictionary_, *excluder_, stopped);
    stopped.onAppend = [&job] { job.requestInterruption(); };
    job.start();
    job.wait();
    // The batch that was being appended is complete: 100 fragments of one sentence and a
    // separator, 200 lines. No later line, second database or finish step follows.
    EXPECT_EQ(stopped.events, (QStringList { "append d0 200" }));
    // Compared inside EXPECT_TRUE, so a mismatch does not print a hundred fragments.
    EXPECT_TRUE(stopped.fragments == full.fragments.mid(0, 100));
    // A search stopped on request does not count its database as failed.
    EXPECT_EQ(job.failedDatabases(), 0);
}

// The fixture dictionary under a version of its own.
struct VersionedLookup : WordLookup {
    // Held by reference, so the dictionary has to outlive this object. Lookups go straight through
    // to it; only the version is replaced.
    const WordLookup& inner;
    DictionaryVersion stated;
    VersionedLookup(const WORDS_CHECKER& dictionary, DictionaryVersion version)
        : inner(dictionary)
        , stated(std::move(version))
    {
    }
    bool IsReady() const override { return inner.IsReady(); }
    bool Find(QStringView word, int32_t& id, int32_t& initformId) const override
    {
        return inner.Find(word, id, initformId);
    }
    DictionaryVersion version() const override { return stated; }
};

// A database built with another dictionary version (or before databases
// recorded theirs) is named in a warning and still searched.
TEST_F(SearchJobTest, DatabaseOfAnotherDictionaryVersionIsNamedAndStillSearched)
{
    const DictionaryVersion current { "az", "0.2.3", "2" };
    // Makes an ordinary fixture database and records the given version in it. The connection
    // closes on return, before the job opens the file.
    const auto stamped = [&](const QString& name, const DictionaryVersion& version) {
        const QString path = MakeDatabase(name, kFirstBook);
        SqliteDatabase db;
        EXPECT_TRUE(db.Open(path).ok() && WriteBuildStamp(db, version).ok());
        return path;
    };
    RecordingSteps steps;
    // One database has no version recorded, one has the current version, and one differs from it
    // only in the last field, 1 instead of 2, which is enough for a warning.
    steps.paths = { MakeDatabase("unrecorded.db", kFirstBook), stamped("same.db", current),
        stamped("older.db", { "az", "0.2.3", "1" }) };
    VersionedLookup lookup(*dictionary_, current);
    DO_SEARCH job(Request(steps, { "лес" }, Options(0, 0, 20, false)), shared_, lookup, *excluder_, steps);
    job.start();
    job.wait();
    EXPECT_EQ(job.failedDatabases(), 0);
    // A warning comes just before the results of its own database, and the matching database
    // causes none. Each database gives one fragment for лес, so two lines.
    EXPECT_EQ(steps.events,
        (QStringList { "warning", "append d0 2", "append d1 2", "warning", "append d2 2", "finish" }));
    ASSERT_EQ(steps.warnings.size(), 2);
    // A missing version is worded as unknown, while a recorded one is written out, so the two
    // warnings can be told apart.
    EXPECT_TRUE(
        steps.warnings[0].contains(steps.paths[0] + " построена со словарём другой версии (неизвестной"))
        << steps.warnings[0].toStdString();
    EXPECT_TRUE(steps.warnings[1].contains(
        steps.paths[2] + " построена со словарём другой версии (az 0.2.3, состав 1)"))
        << steps.warnings[1].toStdString();
    EXPECT_TRUE(steps.warnings[1].contains(QString::fromUtf8(kIndexAgainAdvice)));
}

} // namespace
