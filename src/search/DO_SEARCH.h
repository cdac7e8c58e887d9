#pragma once

#include "common/Status.h"
#include "search/SearchFragment.h"
#include "search/SearchTotals.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class WORDS_EXCLUDER;
class WordLookup;
struct IdBits;
class SqliteStatement;
class SqliteDatabase;
struct BuildStamp;
struct QueryTree;
struct QueryClause;
struct QueryTerm;
class IdStream;
class MatchStream;
class LineMatcher;
struct LineStreams;
struct LineHits;
struct Occurrence;
struct SentenceCheck;
struct HeldWord;

struct SearchOptions {
    int32_t before = 0;
    int32_t after = 0;
    int32_t limit = 0;
    bool exact = false;
    SampleOrder sample = SampleOrder::First;
    uint32_t seed = 0; // for SampleOrder::Random: the same seed picks the same hits
    // Whether the job counts every answering sentence and reports the totals
    // (SearchSteps::Count). Without them a search of the first hits reads
    // only the rows that decide those (the console search).
    bool totals = true;
};

// What one search is asked, read once when it starts: the window reads its
// database list and controls when the search button is pressed.
struct SearchRequest {
    QStringList databases; // paths, in list order
    QStringList query_lines;
    SearchOptions options;
};

// Counters of the search that outlive a job. Written by the job's thread while
// it runs, read by its owner when it has ended.
struct SearchShared {
    int32_t fragments_found = 0; // of the last job
    int32_t searches_run = 0; // lives as long as the program
    // Databases the user was told lack their search indexes; each is told once.
    QSet<QString> warnedWithoutIndexes;
};

// The search job's user-interface steps, called on the job's thread; a window
// runs each on the UI thread and returns when done (Qt::BlockingQueuedConnection).
// A job that was asked to stop calls none of them any more.
class SearchSteps {
public:
    virtual ~SearchSteps() = default;
    // A database could not be opened or searched; the job goes on with the next.
    virtual void ReportFailure(const QString& message) = 0;
    // A database was searched but its results may be incomplete (it was built
    // with another dictionary version). Shown like a failure unless overridden.
    virtual void ReportWarning(const QString& message) { ReportFailure(message); }
    // The fragments of one query line in one database, in hit order; never empty.
    virtual void Append(const QList<SearchFragment>& fragments) = 0;
    // The totals of one query line in one database, every line and database
    // once (zero sentences too), before the line's fragments.
    virtual void Count(const LineTotals& totals) { (void)totals; }
    // Enables the search button and shows the two counters.
    virtual void Finish(int32_t fragmentsFound, int32_t searchesRun) = 0;
};

class DO_SEARCH : public QThread {
    Q_OBJECT
public:
    // The dictionary (in memory, or forms.db itself for a console search) must outlive the job.
    DO_SEARCH(SearchRequest request, SearchShared& shared, const WordLookup& dictionary,
        WORDS_EXCLUDER& excluder, SearchSteps& steps, QObject* parent = nullptr);
    ~DO_SEARCH() override; // asks the job to stop and waits for it

    // Runs the job on the calling thread instead of a thread of its own, for a
    // caller that would only wait for it (the console search): a new thread
    // costs more than a search of a few rare words.
    void RunOnCallingThread() { run(); }

    // Databases that could not be searched in the last run.
    int failedDatabases() const { return failedDatabases_; }

    // A prefix of at least this many dictionary words finds the words a
    // database holds by leaps through the index, each with its first
    // occurrence, and reads a word's rows only when its first one is not
    // enough; a smaller one asks for each word and reads each word's rows.
    // The hits are the same. For tests and the bench, before the job starts.
    void SetPrefixLeapsFrom(int candidates) { prefixLeapsFrom_ = candidates; }
    static constexpr int kPrefixLeapsFrom = 64;

    // The first page of a line that asks for a large prefix (one of at least
    // prefixLeapsFrom held words) beside a word of at most this many
    // occurrences, and of at most kCheckPerPrefixWord per held word of the
    // prefix, checks the word's sentences for the prefix's words instead of
    // reading the prefix's words up to each of them. The hits are the same.
    static constexpr int64_t kCheckSentencesUpTo = 4096;
    static constexpr int64_t kCheckPerPrefixWord = 4;
    // For tests and the bench: whether such lines are checked sentence by sentence.
    void SetSentenceChecks(bool on) { sentenceChecks_ = on; }
    // For tests and the bench: whether a prefix of three or four letters is
    // read from the prefix lists a database keeps (PrefixLists.h). The hits
    // and totals are the same.
    void SetPrefixLists(bool on) { prefixLists_ = on; }
    // The first page of a line of several plain words, in exact mode, reads
    // each word of at most this many occurrences from its sentence list
    // (WordPostings.h), and steps its grouped query only otherwise. The hits are the same;
    // for tests and the bench, before the job starts (0: every word is stepped).
    static constexpr int64_t kShortListUpTo = 4096;
    void SetShortListsUpTo(int64_t occurrences) { shortListsUpTo_ = occurrences; }

protected:
    void run() override;

private:
    struct Statements;
    Status SearchDatabase(const QString& path);
    void WarnOfOtherDictionary(const QString& path, const BuildStamp& stamp);
    bool LacksSearchIndexes(SqliteDatabase& db, const QString& path) const;
    void WarnOfMissingIndexes(const QString& path, bool slow);
    void TellPending();
    bool ResolveTerm(Statements& statements, const QueryTerm& term, std::vector<int32_t>& ids,
        std::vector<Occurrence>* heads = nullptr);
    bool ResolveTermAnew(Statements& statements, const QueryTerm& term, std::vector<int32_t>& ids,
        std::vector<Occurrence>* heads);
    const IdBits& PrefixCandidates(const QueryTerm& term);
    struct PrefixRow;
    bool ListedPrefix(Statements& statements, const QueryTerm& term, PrefixRow*& row);
    bool ReadPrefixWords(Statements& statements, PrefixRow& row);
    bool KeepHeld(Statements& statements, std::vector<int32_t>& ids);
    bool KeepHeldByList(Statements& statements, const IdBits& candidates, std::vector<int32_t>& ids,
        std::vector<HeldWord>& heads);
    bool KeepHeldByLeaps(
        Statements& statements, std::vector<int32_t>& ids, std::vector<HeldWord>& heads);
    bool FindHeads(
        Statements& statements, const std::vector<int32_t>& ids, std::vector<HeldWord>& heads);
    bool UnknownIds(Statements& statements, const QueryTerm& term, std::vector<int32_t>& ids,
        std::vector<HeldWord>* heads = nullptr);
    void NoteOldDatabase(Statements& statements, const QueryTree& tree);
    Status FindLineHits(Statements& statements, const QueryTree& tree);
    MatchStream* LineStream(
        Statements& statements, const QueryTree& tree, LineStreams& streams, bool counting);
    std::shared_ptr<SentenceCheck> PlanSentenceCheck(Statements& statements, const QueryTree& tree);
    bool CountStored(Statements& statements, const std::vector<int32_t>& ids, int64_t& occurrences);
    MatchStream* ClauseStream(
        Statements& statements, const QueryClause& clause, LineStreams& streams, bool counting);
    MatchStream* TermStream(
        Statements& statements, const QueryTerm& term, LineStreams& streams, bool counting);
    MatchStream* WordsStream(
        Statements& statements, std::vector<int32_t> ids, std::vector<Occurrence> heads, LineStreams& streams);
    Status CountLine(Statements& statements, const QueryTree& tree, LineHits& hits);
    Status CountLineFromPostings(
        Statements& statements, const QueryTree& tree, LineHits& hits, bool& answered);
    Status MakeTotals(
        Statements& statements, const QueryTree& tree, const LineHits& hits, LineTotals& totals);
    Status MakeForms(Statements& statements, const QueryTree& tree, const LineHits& hits, LineTotals& totals);
    Status ReadLine(Statements& statements, int lineIndex, const QString& path,
        QList<SearchFragment>& fragments, LineTotals& totals);
    Status ShowLine(const QList<SearchFragment>& fragments);
    Status FindHits(Statements& statements, const std::vector<int32_t>& wordIds);
    bool ReadShortList(Statements& statements, int32_t wordId, std::vector<int32_t>& sentences, bool& listed);
    Status CollectAllSentences(Statements& statements, const std::vector<int32_t>& wordIds);
    Status ReadFragments(
        Statements& statements, int lineIndex, const QString& path, QList<SearchFragment>& fragments);
    bool CollectSentences(SqliteStatement& query, int32_t id, bool first);
    bool ReadFragment(Statements& statements, SearchFragment& fragment);
    static std::optional<int64_t> KeepHitBook(
        SearchFragment& fragment, const std::vector<std::optional<int64_t>>& bookIds);
    bool ReadBook(Statements& statements, int64_t bookId, BookInfo& book);

    // Constant after construction.
    const SearchRequest request_;
    const WordLookup& dictionary_;
    // Used by the job's thread only while it runs.
    SearchShared& shared_;
    WORDS_EXCLUDER& excluder_;
    SearchSteps& steps_;
    int failedDatabases_ = 0;
    QStringList pending_; // warnings to tell once the read lock is let go
    QStringList warnedPrefixes_; // prefixes whose cut expansion was told in this job
    // Each query line parsed once per run, and made ready to mark the words
    // of its fragments' hit sentences.
    std::vector<QueryTree> trees_;
    std::vector<std::unique_ptr<LineMatcher>> matchers_;
    QHash<int32_t, QString> formTexts_; // the dictionary's forms named so far in this run
    // The dictionary's candidates of each prefix met in this run, marked once
    // for every database (in any-form mode those that highlighting marked).
    QHash<QString, std::shared_ptr<const IdBits>> prefixCandidates_;
    int prefixLeapsFrom_ = kPrefixLeapsFrom; // constant while the job runs
    bool sentenceChecks_ = true; // constant while the job runs
    bool prefixLists_ = true; // constant while the job runs
    int64_t shortListsUpTo_ = kShortListUpTo; // constant while the job runs
};

// Told once per database that was built before words outside the dictionary
// were stored (or with only dictionary words), when a line needs them.
inline const char* const kWithoutUnknownWords
    = "база построена без слов вне словаря: слов, которых нет в словаре, в ней не найти, а фразы и "
      "расстояния между словами считаются без них. Проиндексируйте тексты заново, чтобы искать и такие "
      "слова.";

inline const char* const kDatabaseConnectError = "Ошибка подключения к базе данных предложений!";
