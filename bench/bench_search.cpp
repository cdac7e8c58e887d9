// Search speed on a large sentence database: the search job against SQLite FTS5
// answering the same queries over the same sentences, measured in the same run.
//
//   bench_search [--forms forms.db] [--corpus DIR] [--cache DIR] [--sentences N] [--repeats N]
//                [--queries NAME,...] [--indexes yes|no|both]
//
// --queries keeps only the named query classes (rare-1 ... prefix-common), and
// --indexes only one half of the table, for a quicker run while profiling.
// The table compares every query class without indexes and with the covering
// indexes that indexing leaves (the default): the job against FTS5 giving the
// first 20 matches and against FTS5 listing every match, with its sentence and
// without (ids only). A last line times the
// whole strofalin-cli search process for a rare word against the sqlite3 shell
// process running the same per-word statement.
//
// The phrase and near classes compare a phrase ("a b") with FTS5's phrase
// query and a pair within 3 words ("a b"~3, in this order) with FTS5's NEAR
// (which takes either order, so it may list more); prefix-common (пере*) is
// there to be read against common-1. The phrase and near classes run in exact
// mode only: an FTS5 phrase cannot hold the alternatives of any-form mode. The
// prefix classes run in both, FTS5 answering the prefix as written (so in
// any-form mode it lists fewer sentences). prefix-rare (элек*) has thousands of
// dictionary forms and few occurrences; prefix-rare-word (пере* влажный) reads
// the common prefix's words far, to the rare word's few sentences.
//
// A further table times each prefix class in both modes as the job runs it
// (a prefix of three or four letters read from the prefix lists) and, without
// the lists, the two ways the job can find a prefix's words (for a prefix of many dictionary words: one pass over
// the words' sentence lists, which the bench database has with its indexes,
// or by leaps through the occurrences' index without them; and asking for
// each word), in turns, and a third time with the prefix read up to each of
// a rare word's sentences instead of checked in them (prefix-rare-word).
//
// After it, what every search pays around its words on a fresh connection (open,
// the first statement, which reads the schema, and close) on the database, on
// a copy of it without the lists' triggers, heads and prefix lists ("floor
// copy"), and on FTS5's database; and the rare lines on the database and on
// the copy against FTS5 listing every match. The copy shows what the smallest
// schema a plain line could use would give; it lives beside the cached
// database for the run.
//
// The count rows time the totals alone (strofalin-cli count: every answering
// sentence, the matched occurrences, per book and per form) against FTS5
// counting the same query's matches, select count(*) ... match, with the
// covering indexes and the words' sentence lists built with them (phrases
// from the occurrence ids the lists keep).
//
// The process has the program's SQLite settings (ConfigureSqliteForProcess),
// which the FTS5 peer shares.
//
// The sentence database (and the FTS5 copy of its sentences) is built once from
// the corpus, repeated until it holds N sentences, and cached in --cache. Like
// indexing, it stores every sentence and every word, those outside the
// dictionary under negative ids of unknown_words.
#include "database/BuildStamp.h"
#include "database/Maintenance.h"
#include "database/PrefixLists.h"
#include "database/SqliteDatabase.h"
#include "database/WordPostings.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "search/DO_SEARCH.h"
#include "search/QueryTree.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

struct BenchArguments {
    QString forms = QStringLiteral(STROFALIN_OUTPUT_DIR "/forms.db");
    QString corpus = QStringLiteral(STROFALIN_CORPUS_DIR);
    QString cache = QDir::temp().filePath(QStringLiteral("strofalin-bench-search"));
    int sentences = 1000000;
    int repeats = 5;
    QStringList queries; // empty: all
    QString indexes = QStringLiteral("both");
};

void Print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

bool Fail(const QString& text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stderr);
    return false;
}

// ---- Building the databases -------------------------------------------------

// The sentences of the corpus as the indexing job cuts them, with the
// (form id, initial-form id) pairs of all their words; a word outside the
// dictionary has a negative id of its own, as unknown_words gives it.
struct Corpus {
    QStringList sentences;
    std::vector<int32_t> wordStart; // per sentence, index into forms; one extra at the end
    std::vector<std::pair<int32_t, int32_t>> forms;
    QHash<QString, int32_t> unknown;
};

Corpus ReadCorpus(const QString& folder, const WORDS_CHECKER& dictionary)
{
    Corpus corpus;
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name);
    QStringList sentences;
    QStringList words;
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
        text = JoinLines(StripTags(text, QStringLiteral("<"), QStringLiteral(">"), 1000));
        SplitSentences(text, sentences, INT_MAX);
        for (const QString& sentence : std::as_const(sentences)) {
            corpus.sentences.append(sentence);
            corpus.wordStart.push_back(int32_t(corpus.forms.size()));
            SplitWords(LowerCase(sentence), words, kMaxWordLength);
            for (const QString& word : std::as_const(words)) {
                int32_t id = 0;
                int32_t initformId = 0;
                if (!dictionary.Find(word, id, initformId)) {
                    id = initformId = corpus.unknown.value(word, -int32_t(corpus.unknown.size()) - 1);
                    corpus.unknown.insert(word, id);
                }
                corpus.forms.emplace_back(id, initformId);
            }
        }
    }
    corpus.wordStart.push_back(int32_t(corpus.forms.size()));
    return corpus;
}

bool CreateEmptyFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool FillSentenceDatabase(SqliteDatabase& db, const Corpus& corpus, int copies)
{
    db.Exec(QStringLiteral("pragma journal_mode=off; pragma synchronous=off")).IgnoreError();
    if (!db.Exec(QStringLiteral("begin")).ok())
        return false;
    SqliteStatement sentence(db, QStringLiteral("insert into sequences values( :ID , :S , :B )"));
    SqliteStatement word(db, QStringLiteral("insert into words values( :ID , :F , :I , :S )"));
    int32_t sentenceId = 1;
    int32_t wordId = 1;
    for (int copy = 0; copy < copies; ++copy) {
        for (qsizetype s = 0; s < corpus.sentences.size(); ++s, ++sentenceId) {
            sentence.BindInt(":ID", sentenceId)
                .BindText(":S", corpus.sentences.at(s))
                .BindInt(":B", copy + 1);
            if (!sentence.Run())
                return Fail(sentence.error());
            for (int32_t f = corpus.wordStart[size_t(s)]; f < corpus.wordStart[size_t(s) + 1]; ++f) {
                const auto& [formId, initformId] = corpus.forms[size_t(f)];
                word.BindInt(":ID", wordId++).BindInt(":F", formId).BindInt(":I", initformId);
                if (!word.BindInt(":S", sentenceId).Run())
                    return Fail(word.error());
            }
        }
    }
    SqliteStatement unknown(db, QStringLiteral("insert into unknown_words values( :ID , :W )"));
    for (auto it = corpus.unknown.cbegin(); it != corpus.unknown.cend(); ++it) {
        unknown.Reset();
        if (!unknown.BindInt(":ID", it.value()).BindText(":W", it.key()).Run())
            return Fail(unknown.error());
    }
    return db.Exec(QStringLiteral("commit")).ok() && WriteStoredWords(db, true).ok()
        && db.Exec(QStringLiteral("create index unknown_words_word on unknown_words (word)")).ok();
}

// unicode61 splits at every character that is not a letter or digit; the
// characters the program's word splitter keeps inside words are made token
// characters too, so both sides cut the sentences into the same words.
const char* const kFtsTable = "create virtual table fts using fts5(sequence, tokenize = \"unicode61 "
                              "remove_diacritics 0 tokenchars '-\u2013\u201E\u2019\u00A0*#%&@$_~^`'\")";

bool FillFtsDatabase(SqliteDatabase& db, const Corpus& corpus, int copies)
{
    db.Exec(QStringLiteral("pragma journal_mode=off; pragma synchronous=off")).IgnoreError();
    if (!db.Exec(QString::fromUtf8(kFtsTable)).ok() || !db.Exec(QStringLiteral("begin")).ok())
        return Fail(db.lastError());
    SqliteStatement insert(db, QStringLiteral("insert into fts(rowid, sequence) values( :ID , :S )"));
    int32_t sentenceId = 1;
    for (int copy = 0; copy < copies; ++copy) {
        for (const QString& text : corpus.sentences) {
            if (!insert.BindInt(":ID", sentenceId++).BindText(":S", text).Run())
                return Fail(insert.error());
        }
    }
    return db.Exec(QStringLiteral("commit")).ok()
        && db.Exec(QStringLiteral("insert into fts(fts) values('optimize')")).ok();
}

struct BenchDatabases {
    QString sentences;
    QString fts;
};

bool BuildDatabases(const BenchArguments& args, const WORDS_CHECKER& dictionary, BenchDatabases& out)
{
    QDir().mkpath(args.cache);
    out.sentences = QDir(args.cache).filePath(QStringLiteral("sentences-v3-%1.db").arg(args.sentences));
    out.fts = QDir(args.cache).filePath(QStringLiteral("fts-v3-%1.db").arg(args.sentences));
    if (QFile::exists(out.sentences) && QFile::exists(out.fts)) {
        Print(QStringLiteral("cached databases in %1\n").arg(args.cache));
        return true;
    }
    QElapsedTimer timer;
    timer.start();
    const Corpus corpus = ReadCorpus(args.corpus, dictionary);
    if (corpus.sentences.isEmpty())
        return Fail(QStringLiteral("no sentences in %1").arg(args.corpus));
    const int copies = int((args.sentences + corpus.sentences.size() - 1) / corpus.sentences.size());
    Print(QStringLiteral("corpus: %1 sentences, %2 word occurrences; %3 copies (%4 ms)\n")
              .arg(corpus.sentences.size())
              .arg(corpus.forms.size())
              .arg(copies)
              .arg(timer.restart()));

    const QString building = out.sentences + QStringLiteral(".part");
    QFile::remove(building);
    if (!QFile::copy(QStringLiteral(STROFALIN_OUTPUT_DIR "/sample.db"), building))
        return Fail(QStringLiteral("cannot copy sample.db"));
    QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
    {
        SqliteDatabase db;
        if (!db.Open(building).ok() || !FillSentenceDatabase(db, corpus, copies))
            return Fail(QStringLiteral("filling the sentence database failed: %1").arg(db.lastError()));
    }
    QFile::remove(out.sentences);
    QFile::rename(building, out.sentences);
    Print(QStringLiteral("sentence database built (%1 ms)\n").arg(timer.restart()));

    const QString ftsBuilding = out.fts + QStringLiteral(".part");
    if (!CreateEmptyFile(ftsBuilding))
        return Fail(QStringLiteral("cannot create %1").arg(ftsBuilding));
    {
        SqliteDatabase db;
        if (!db.Open(ftsBuilding).ok() || !FillFtsDatabase(db, corpus, copies))
            return Fail(QStringLiteral("filling the FTS5 database failed: %1").arg(db.lastError()));
    }
    QFile::remove(out.fts);
    QFile::rename(ftsBuilding, out.fts);
    Print(QStringLiteral("FTS5 database built (%1 ms)\n").arg(timer.restart()));
    return true;
}

// ---- The two sides ----------------------------------------------------------

// Keeps the result lines of the search job; the job calls these on its thread
// while the bench waits.
struct CollectingSteps : SearchSteps {
    QStringList lines;
    QList<LineTotals> totals;
    int failures = 0;

    void ReportFailure(const QString& message) override
    {
        ++failures;
        Fail(message);
    }
    void Append(const QList<SearchFragment>& fragments) override
    {
        for (const SearchFragment& fragment : fragments) {
            for (const FragmentSentence& sentence : fragment.sentences)
                lines.append(sentence.text);
            lines.append(QString::fromLatin1(kSearchSeparator));
        }
    }
    void Count(const LineTotals& lineTotals) override { totals.append(lineTotals); }
    void Finish(int32_t, int32_t) override { }
};

enum class JobThread {
    Calling, // as the console search runs it
    OwnThread, // as the window runs it
};

QStringList RunSearchJob(const QString& path, const QString& line, const SearchOptions& options,
    const WORDS_CHECKER& dictionary, WORDS_EXCLUDER& excluder, JobThread thread = JobThread::Calling,
    LineTotals* totals = nullptr, int prefixLeapsFrom = DO_SEARCH::kPrefixLeapsFrom, bool sentenceChecks = true,
    bool prefixLists = true)
{
    SearchRequest request;
    request.databases = { path };
    request.query_lines = { line };
    request.options = options;
    SearchShared shared;
    CollectingSteps steps;
    DO_SEARCH job(std::move(request), shared, dictionary, excluder, steps);
    job.SetPrefixLeapsFrom(prefixLeapsFrom);
    job.SetSentenceChecks(sentenceChecks);
    job.SetPrefixLists(prefixLists);
    if (thread == JobThread::OwnThread) {
        job.start();
        job.wait();
    } else {
        job.RunOnCallingThread();
    }
    if (totals && !steps.totals.isEmpty())
        *totals = steps.totals.front();
    return steps.lines;
}

// All written forms of the lexeme with this initial-form id.
QStringList FormsOfLexeme(const WORDS_CHECKER& dictionary, int32_t initformId)
{
    QStringList forms;
    QSet<QString> seen;
    for (int32_t i = 0; i < dictionary.count; ++i) {
        if (dictionary.initform_ids[i] != initformId)
            continue;
        const QString word = dictionary.WordAt(i).toString();
        if (!seen.contains(word)) {
            seen.insert(word);
            forms.append(word);
        }
    }
    return forms;
}

QString Quoted(const QString& word)
{
    QString escaped = word;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// The FTS5 query of a line with a phrase, a near pair or a prefix (exact mode):
// "a" + "b", NEAR("a" "b", N), "abc" *.
QString FtsTreeQuery(const QueryTree& tree)
{
    QStringList clauses;
    for (const QueryClause& clause : tree.clauses) {
        QStringList terms;
        for (const QueryTerm& term : clause.terms)
            terms.append(Quoted(term.text) + (term.prefix ? QStringLiteral(" *") : QString()));
        if (clause.phrase && clause.gap > 0)
            clauses.append(QStringLiteral("NEAR(%1, %2)").arg(terms.join(u' ')).arg(clause.gap));
        else
            clauses.append(terms.join(QStringLiteral(" + ")));
    }
    return clauses.join(QStringLiteral(" AND "));
}

// The FTS5 query for the found words of a line: each word exactly, or each
// word as an OR of all forms of its lexeme.
QString FtsQuery(const QString& line, bool exact, const WORDS_CHECKER& dictionary)
{
    if (const QueryTree tree = ParseQueryLine(line); !tree.plain())
        return FtsTreeQuery(tree);
    QStringList words;
    SplitWords(LowerCase(line), words, kMaxWordLength);
    QStringList terms;
    for (const QString& word : std::as_const(words)) {
        int32_t id = 0;
        int32_t initformId = 0;
        if (!dictionary.Find(word, id, initformId))
            continue;
        if (exact) {
            terms.append(Quoted(word));
            continue;
        }
        QStringList alternatives;
        for (const QString& form : FormsOfLexeme(dictionary, initformId))
            alternatives.append(Quoted(form));
        terms.append(u'(' + alternatives.join(QStringLiteral(" OR ")) + u')');
    }
    return terms.join(QStringLiteral(" AND "));
}

// How much of the matches FTS5 gives.
enum class FtsListing {
    FirstWithContext, // the first `limit` matches in id order, as the job shows them
    AllSentences, // every match: its id and its sentence
    AllIds, // every match: its id only
};

// The matches of the query from FTS5. For FirstWithContext the same result
// text as the job's: each sentence with its context and the separator line;
// for the listings of every match, their count in *matches.
QStringList RunFts(const QString& path, const QString& ftsQuery, const SearchOptions& options,
    FtsListing listing, int* matches = nullptr)
{
    QStringList lines;
    SqliteDatabase db;
    if (!db.Open(path, SqliteDatabase::Mode::ReadOnly).ok())
        return { QStringLiteral("open failed") };
    const char* const sql = listing == FtsListing::FirstWithContext
        ? "select rowid from fts where fts match :Q order by rowid limit :L"
        : listing == FtsListing::AllSentences ? "select rowid, sequence from fts where fts match :Q"
                                              : "select rowid from fts where fts match :Q";
    SqliteStatement hits(db, QString::fromLatin1(sql));
    hits.BindText(":Q", ftsQuery);
    if (listing == FtsListing::FirstWithContext)
        hits.BindInt(":L", options.limit);
    std::vector<int32_t> ids;
    while (hits.Step()) {
        ids.push_back(hits.ColumnInt(0));
        if (listing == FtsListing::AllSentences)
            lines.append(hits.ColumnText(1));
    }
    if (matches)
        *matches = int(ids.size());
    if (listing != FtsListing::FirstWithContext)
        return lines;
    SqliteStatement range(
        db, QStringLiteral("select sequence from fts where rowid>= :BEFORE and rowid<= :AFTER "));
    for (int32_t id : ids) {
        range.Reset();
        range.BindInt64(":BEFORE", int64_t(id) - options.before)
            .BindInt64(":AFTER", int64_t(id) + options.after);
        while (range.Step())
            lines.append(range.ColumnText(0));
        lines.append(QString::fromLatin1(kSearchSeparator));
    }
    return lines;
}

// ---- Measuring -----------------------------------------------------------------

template <typename Function> double MedianMs(int repeats, Function&& function)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        function();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct QueryClass {
    const char* name;
    const char* line;
    bool exactOnly = false;
};

// Rare words (a handful of sentences per copy of the corpus) and very common ones;
// the rare multi-word lines are words of one sentence of the corpus.
const QueryClass kQueries[] = {
    { "rare-1", "влажный" },
    { "rare-2", "влажный раздражающий" },
    { "rare-3", "влажный раздражающий издавали" },
    { "common-1", "не" },
    { "common-2", "не и" },
    { "common-3", "не и он" },
    { "phrase-rare", "\"точки зрения\"", true },
    { "phrase-common", "\"так как\"", true },
    { "near-rare", "\"старый князь\"~3", true },
    { "near-common", "\"не и\"~3", true },
    { "prefix-common", "пере*" },
    { "prefix-rare", "элек*" },
    { "prefix-word", "пере* не" },
    { "prefix-rare-word", "пере* влажный" },
    { "prefix-phrase", "\"не пере*\"" },
    { "prefix-minus", "не -пере*" },
};

// The query classes the arguments keep, exact mode first.
template <typename Function> void ForEachQuery(const BenchArguments& args, Function&& function)
{
    for (const bool exact : { true, false }) {
        for (const QueryClass& query : kQueries) {
            if (!args.queries.isEmpty() && !args.queries.contains(QString::fromUtf8(query.name)))
                continue;
            if (!query.exactOnly || exact)
                function(query, exact);
        }
    }
}

struct Row {
    QString name;
    QString mode;
    bool indexes;
    // Medians over the rounds, in ms.
    double ours; // the job on the calling thread
    double oursOnThread; // the job on a thread of its own, as the window starts it
    double fts;
    double ftsAll;
    double ftsIds;
    // Medians over the rounds of each round's ratio.
    double ratioFirst;
    double ratioAll;
    double ratioIds;
    int fragments;
    int ftsMatches;
    bool same;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Function> double ElapsedMs(Function&& function)
{
    QElapsedTimer timer;
    timer.start();
    function();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Each round times the job and the three FTS5 listings back to back, so that
// a slow spell of a shared machine falls on both sides of a round's ratios.
// The sides take turns, so that each timed run follows one of the other
// side and, before that, one of its own; an untimed job parts the last two
// FTS5 listings. In the order job, on-thread, first page, every match, ids,
// FTS5 listing every match came straight after another FTS5 run of its query
// while the job came after three of them, and a rare line's ratio-all read
// about a sixth higher.
Row Measure(const QueryClass& query, bool exact, bool indexes, const BenchDatabases& paths,
    const BenchArguments& args, const WORDS_CHECKER& dictionary, WORDS_EXCLUDER& excluder)
{
    SearchOptions options;
    options.limit = 20;
    options.exact = exact;
    options.totals = false; // the first page alone; the count rows time the totals
    const QString line = QString::fromUtf8(query.line);
    const QString ftsQuery = FtsQuery(line, exact, dictionary);
    Row row { QString::fromUtf8(query.name), exact ? QStringLiteral("exact") : QStringLiteral("initial"),
        indexes, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false };
    QStringList ours;
    QStringList fts;
    // Slow cases (full scans without indexes) are timed fewer times, quick ones more.
    const double firstMs
        = ElapsedMs([&] { ours = RunSearchJob(paths.sentences, line, options, dictionary, excluder); });
    const int rounds = firstMs > 2000 ? 1 : firstMs > 100 ? args.repeats : args.repeats * 10;
    std::vector<double> job, onThread, first, all, ids, ratioFirst, ratioAll, ratioIds;
    for (int round = 0; round < rounds; ++round) {
        job.push_back(ElapsedMs([&] {
            ours = RunSearchJob(paths.sentences, line, options, dictionary, excluder, JobThread::Calling);
        }));
        all.push_back(ElapsedMs(
            [&] { RunFts(paths.fts, ftsQuery, options, FtsListing::AllSentences, &row.ftsMatches); }));
        onThread.push_back(ElapsedMs([&] {
            RunSearchJob(paths.sentences, line, options, dictionary, excluder, JobThread::OwnThread);
        }));
        first.push_back(
            ElapsedMs([&] { fts = RunFts(paths.fts, ftsQuery, options, FtsListing::FirstWithContext); }));
        RunSearchJob(paths.sentences, line, options, dictionary, excluder, JobThread::Calling);
        ids.push_back(ElapsedMs([&] { RunFts(paths.fts, ftsQuery, options, FtsListing::AllIds); }));
        ratioFirst.push_back(job.back() / first.back());
        ratioAll.push_back(job.back() / all.back());
        ratioIds.push_back(job.back() / ids.back());
    }
    row.ours = Median(job);
    row.oursOnThread = Median(onThread);
    row.fts = Median(first);
    row.ftsAll = Median(all);
    row.ftsIds = Median(ids);
    row.ratioFirst = Median(ratioFirst);
    row.ratioAll = Median(ratioAll);
    row.ratioIds = Median(ratioIds);
    row.fragments = int(ours.count(QString::fromLatin1(kSearchSeparator)));
    row.same = ours == fts;
    return row;
}

void PrintRow(const Row& row)
{
    Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13\n")
              .arg(row.name, -9)
              .arg(row.mode, -8)
              .arg(row.indexes ? QStringLiteral("yes") : QStringLiteral("no"), -8)
              .arg(row.ours, 11, 'f', 2)
              .arg(row.oursOnThread, 10, 'f', 2)
              .arg(row.fts, 10, 'f', 2)
              .arg(row.ratioFirst, 7, 'f', 2)
              .arg(row.ftsAll, 10, 'f', 2)
              .arg(row.ratioAll, 9, 'f', 2)
              .arg(row.ftsIds, 9, 'f', 2)
              .arg(row.ratioIds, 9, 'f', 2)
              .arg(QStringLiteral("%1/%2").arg(row.fragments).arg(row.ftsMatches), 13)
              .arg(row.same ? QStringLiteral("same") : QStringLiteral("differs")));
}

double ProcessMs(const QString& program, const QStringList& arguments)
{
    return ElapsedMs([&] {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        process.waitForFinished(-1);
        process.readAllStandardOutput();
    });
}

// ---- What every search pays around its words ---------------------------------

// A copy of the sentence database without what only the lists' upkeep and
// the prefix lines need: the triggers that mark the lists stale, the heads
// and the prefix lists. The lists, their state and books, and the covering
// indexes stay, so a line of plain words is searched the same way. The copy
// shows how far a smaller schema could take a search of a few rare words.
bool MakeFloorCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    SqliteDatabase source;
    if (!source.Open(from, SqliteDatabase::Mode::ReadOnly).ok())
        return Fail(source.lastError());
    SqliteStatement copy(source, QStringLiteral("vacuum into :TO"));
    copy.BindText(":TO", to);
    if (!copy.Run())
        return Fail(copy.error());
    SqliteDatabase db;
    if (!db.Open(to).ok())
        return Fail(db.lastError());
    QStringList drops;
    SqliteStatement entries(db,
        QStringLiteral(
            "select type, name from sqlite_schema where type = 'trigger' or name in "
            "('word_postings_heads', 'word_postings_prefixes', 'word_postings_prefix_sentences')"));
    while (entries.Step())
        drops.append(QStringLiteral("drop %1 \"%2\"").arg(entries.ColumnText(0), entries.ColumnText(1)));
    for (const QString& drop : drops) {
        if (!db.Exec(drop).ok())
            return Fail(db.lastError());
    }
    return true;
}

int SchemaEntries(const QString& path)
{
    SqliteDatabase db;
    if (!db.Open(path, SqliteDatabase::Mode::ReadOnly).ok())
        return -1;
    SqliteStatement count(db, QStringLiteral("select count(*) from sqlite_schema"));
    return count.Step() ? count.ColumnInt(0) : -1;
}

// Open, read sentence 1 with the first statement (which parses the schema,
// and for FTS5 connects its table) and close, as a search does around its words.
double FixedCostMs(const QString& path, const QString& sql)
{
    return ElapsedMs([&] {
        SqliteDatabase db;
        if (!db.OpenReadOnlyUnread(path).ok())
            return;
        SqliteStatement first(db, sql);
        first.Step();
    });
}

// The fixed cost on the three databases, and the rare lines' first page on
// the database and on the copy against FTS5 listing every match; the sides
// take turns within each round.
void MeasureFixedCosts(const BenchDatabases& paths, const BenchArguments& args,
    const WORDS_CHECKER& dictionary, WORDS_EXCLUDER& excluder)
{
    // The copy is a gigabyte's write: not made for a run without a rare line.
    if (!args.queries.isEmpty()
        && std::none_of(args.queries.begin(), args.queries.end(),
            [](const QString& name) { return name.startsWith(QLatin1String("rare")); }))
        return;
    const QString floor = paths.sentences + QStringLiteral(".floor");
    if (!MakeFloorCopy(paths.sentences, floor))
        return;
    const QString oursSql = QStringLiteral("select sequence from sequences where id= 1");
    const QString ftsSql = QStringLiteral("select sequence from fts where rowid= 1");
    std::vector<double> ours, lean, fts;
    for (int round = 0; round < args.repeats * 200; ++round) {
        ours.push_back(FixedCostMs(paths.sentences, oursSql) * 1000);
        fts.push_back(FixedCostMs(paths.fts, ftsSql) * 1000);
        lean.push_back(FixedCostMs(floor, oursSql) * 1000);
        fts.push_back(FixedCostMs(paths.fts, ftsSql) * 1000);
    }
    Print(QStringLiteral(
        "\nwhat every search pays around its words: open, the first statement (reading the schema; "
        "for FTS5 also connecting its table) reading sentence 1, close; median us of %1 rounds\n"
        "floor copy = the database without the lists' triggers, heads and prefix lists\n"
        "database (%2 schema entries) %3 us; floor copy (%4 entries) %5 us; FTS5 (%6 entries) "
        "%7 us\n\n")
              .arg(ours.size())
              .arg(SchemaEntries(paths.sentences))
              .arg(Median(ours), 0, 'f', 1)
              .arg(SchemaEntries(floor))
              .arg(Median(lean), 0, 'f', 1)
              .arg(SchemaEntries(paths.fts))
              .arg(Median(fts), 0, 'f', 1));
    Print(
        QStringLiteral("rare lines, limit 20: the job on the database and on the floor copy against fts-all "
                       "(medians as above)\n"
                       "query     mode     search-job floor-job    fts-all ratio-all floor-ratio  output\n"));
    ForEachQuery(args, [&](const QueryClass& query, bool exact) {
        const QString name = QString::fromUtf8(query.name);
        if (!name.startsWith(QLatin1String("rare")))
            return;
        SearchOptions options;
        options.limit = 20;
        options.exact = exact;
        options.totals = false;
        const QString line = QString::fromUtf8(query.line);
        const QString ftsQuery = FtsQuery(line, exact, dictionary);
        QStringList found;
        QStringList foundOnFloor;
        // Each job is timed against the FTS5 run after it (the turns as in Measure).
        std::vector<double> job, floorJob, all, ratios, floorRatios;
        for (int round = 0; round < args.repeats * 10; ++round) {
            job.push_back(ElapsedMs(
                [&] { found = RunSearchJob(paths.sentences, line, options, dictionary, excluder); }));
            all.push_back(ElapsedMs([&] { RunFts(paths.fts, ftsQuery, options, FtsListing::AllSentences); }));
            ratios.push_back(job.back() / all.back());
            floorJob.push_back(
                ElapsedMs([&] { foundOnFloor = RunSearchJob(floor, line, options, dictionary, excluder); }));
            all.push_back(ElapsedMs([&] { RunFts(paths.fts, ftsQuery, options, FtsListing::AllSentences); }));
            floorRatios.push_back(floorJob.back() / all.back());
        }
        Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7  %8\n")
                  .arg(name, -9)
                  .arg(exact ? QStringLiteral("exact") : QStringLiteral("initial"), -8)
                  .arg(Median(job), 10, 'f', 2)
                  .arg(Median(floorJob), 9, 'f', 2)
                  .arg(Median(all), 10, 'f', 2)
                  .arg(Median(ratios), 9, 'f', 2)
                  .arg(Median(floorRatios), 11, 'f', 2)
                  .arg(found == foundOnFloor ? QStringLiteral("same") : QStringLiteral("differs")));
    });
    QFile::remove(floor);
}

// The console search's whole run (start, forms.db lookups, search, output) for
// one rare word, against the sqlite3 shell answering that word's statement;
// the two processes take turns, a round each.
void MeasureCli(const QString& database, const WORDS_CHECKER& dictionary, int repeats)
{
    const QString word = QStringLiteral("влажный");
    int32_t id = 0;
    int32_t initformId = 0;
    dictionary.Find(word, id, initformId);
    const QString cli = QStringLiteral(STROFALIN_OUTPUT_DIR "/strofalin-cli");
    const QString shell = QStringLiteral(STROFALIN_OUTPUT_DIR "/sqlite3");
    const QString sql = QStringLiteral(
        "select sequence_id from words where initform_id= %1 group by sequence_id limit 0,100000")
                            .arg(initformId);
    std::vector<double> ours, peer, ratios;
    for (int round = 0; round < repeats * 4; ++round) {
        ours.push_back(ProcessMs(cli, { QStringLiteral("search"), QStringLiteral("-q"), word, database }));
        peer.push_back(ProcessMs(shell, { database, sql }));
        ratios.push_back(ours.back() / peer.back());
    }
    Print(QStringLiteral("\nstrofalin-cli search -q %1: %2 ms; sqlite3 shell, the same per-word statement: "
                         "%3 ms; ratio %4 (medians of %5 rounds)\n")
              .arg(word)
              .arg(Median(ours), 0, 'f', 1)
              .arg(Median(peer), 0, 'f', 1)
              .arg(Median(ratios), 0, 'f', 2)
              .arg(ours.size()));
}

// The intersection of three words of 100,000 sentences each, as the job runs it
// in WORDS_EXCLUDER, against std::set_intersection over the same sorted lists.
void MeasureExcluder(WORDS_EXCLUDER& excluder, int repeats)
{
    std::vector<std::vector<int32_t>> lists(3);
    for (size_t w = 0; w < lists.size(); ++w) {
        for (int32_t i = 0; int32_t(lists[w].size()) < 100000; ++i) {
            if ((i * 7 + int32_t(w) * 3) % 10 < 8) // each word in 80% of the sentences
                lists[w].push_back(i);
        }
    }
    size_t kept = 0;
    const double ours = MedianMs(repeats, [&] {
        excluder.Clear();
        for (int32_t id : lists[0])
            excluder.Push(id);
        for (size_t w = 1; w < lists.size(); ++w) {
            for (int32_t id : lists[w])
                excluder.Mark(id);
            excluder.Compact();
        }
        kept = size_t(excluder.count);
    });
    size_t floorKept = 0;
    const double floor = MedianMs(repeats, [&] {
        std::vector<int32_t> result = lists[0];
        for (size_t w = 1; w < lists.size(); ++w) {
            std::vector<int32_t> next;
            std::set_intersection(
                result.begin(), result.end(), lists[w].begin(), lists[w].end(), std::back_inserter(next));
            result.swap(next);
        }
        floorKept = result.size();
    });
    Print(QStringLiteral("WORDS_EXCLUDER, 3 x 100,000 ascending ids: %1 ms (kept %2); "
                         "std::set_intersection: %3 ms (kept %4); ratio %5\n")
              .arg(ours, 0, 'f', 2)
              .arg(kept)
              .arg(floor, 0, 'f', 2)
              .arg(floorKept)
              .arg(ours / floor, 0, 'f', 1));
}

// The prefix classes as the job finds them (with the prefix lists), and
// without the lists the three ways it finds a prefix's words, a round of each
// in turn, with the covering indexes; median ms (and the lists' minimum).
void MeasurePrefixWays(const QString& database, const BenchArguments& args, const WORDS_CHECKER& dictionary,
    WORDS_EXCLUDER& excluder)
{
    Print(QStringLiteral("\nprefix lines, limit 20: the job reading a prefix of three or four letters from the "
                         "prefix lists (\"lists\"), and without them finding the words in one pass (\"leaps\": "
                         "over the sentence lists, or by leaps without them) or asking for each word "
                         "(min / median ms over %1 rounds)\n")
              .arg(args.repeats * 4));
    Print(QStringLiteral("streamed = leaps without the lists, but a prefix beside a rare word is read up to each "
                         "of the word's sentences instead of checked in them\n"));
    Print(QStringLiteral("query          mode       lists-min  lists-med  leaps-med lists/leaps   each-med "
                         "each/leaps streamed-med streamed/leaps  output\n"));
    for (const bool exact : { true, false }) {
        for (const QueryClass& query : kQueries) {
            const QString name = QString::fromUtf8(query.name);
            if (!name.startsWith(QLatin1String("prefix"))
                || (!args.queries.isEmpty() && !args.queries.contains(name)))
                continue;
            SearchOptions options;
            options.limit = 20;
            options.exact = exact;
            options.totals = false; // the first page alone, as in the table above
            const QString line = QString::fromUtf8(query.line);
            QStringList listed;
            QStringList leapt;
            QStringList each;
            QStringList read;
            std::vector<double> lists;
            std::vector<double> leaps;
            std::vector<double> asking;
            std::vector<double> streamed;
            for (int round = 0; round < args.repeats * 4; ++round) {
                lists.push_back(ElapsedMs([&] {
                    listed = RunSearchJob(database, line, options, dictionary, excluder);
                }));
                leaps.push_back(ElapsedMs([&] {
                    leapt = RunSearchJob(
                        database, line, options, dictionary, excluder, JobThread::Calling, nullptr, 0, true, false);
                }));
                asking.push_back(ElapsedMs([&] {
                    each = RunSearchJob(database, line, options, dictionary, excluder, JobThread::Calling, nullptr,
                        INT_MAX, true, false);
                }));
                streamed.push_back(ElapsedMs([&] {
                    read = RunSearchJob(
                        database, line, options, dictionary, excluder, JobThread::Calling, nullptr, 0, false, false);
                }));
            }
            const double listsMedian = Median(lists);
            const double leapsMedian = Median(leaps);
            const double askingMedian = Median(asking);
            const double streamedMedian = Median(streamed);
            const bool same = listed == each && leapt == each && read == each;
            Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11\n")
                      .arg(name, -14)
                      .arg(exact ? QStringLiteral("exact") : QStringLiteral("initial"), -8)
                      .arg(*std::min_element(lists.begin(), lists.end()), 10, 'f', 2)
                      .arg(listsMedian, 10, 'f', 2)
                      .arg(leapsMedian, 10, 'f', 2)
                      .arg(listsMedian / leapsMedian, 11, 'f', 2)
                      .arg(askingMedian, 10, 'f', 2)
                      .arg(askingMedian / leapsMedian, 10, 'f', 1)
                      .arg(streamedMedian, 12, 'f', 2)
                      .arg(streamedMedian / leapsMedian, 14, 'f', 1)
                      .arg(same ? QStringLiteral("same") : QStringLiteral("differs")));
        }
    }
}

// FTS5's count of the query's matches.
int64_t FtsCount(const QString& path, const QString& ftsQuery)
{
    SqliteDatabase db;
    if (!db.Open(path, SqliteDatabase::Mode::ReadOnly).ok())
        return -1;
    SqliteStatement count(db, QStringLiteral("select count(*) from fts where fts match :Q"));
    count.BindText(":Q", ftsQuery);
    return count.Step() ? count.ColumnInt64(0) : -1;
}

// The totals of a line as strofalin-cli count asks them (no fragments read)
// against FTS5 counting the same matches; each round times both back to back.
void MeasureCount(const QueryClass& query, bool exact, const BenchDatabases& paths,
    const BenchArguments& args, const WORDS_CHECKER& dictionary, WORDS_EXCLUDER& excluder)
{
    SearchOptions options;
    options.limit = 0;
    options.exact = exact;
    const QString line = QString::fromUtf8(query.line);
    const QString ftsQuery = FtsQuery(line, exact, dictionary);
    LineTotals totals;
    int64_t ftsMatches = 0;
    const double firstMs = ElapsedMs([&] {
        RunSearchJob(paths.sentences, line, options, dictionary, excluder, JobThread::Calling, &totals);
    });
    const int rounds = firstMs > 2000 ? 1 : firstMs > 100 ? args.repeats : args.repeats * 10;
    std::vector<double> ours, fts, ratios;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(ElapsedMs([&] {
            RunSearchJob(paths.sentences, line, options, dictionary, excluder, JobThread::Calling, &totals);
        }));
        fts.push_back(ElapsedMs([&] { ftsMatches = FtsCount(paths.fts, ftsQuery); }));
        ratios.push_back(ours.back() / fts.back());
    }
    Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
              .arg(QString::fromUtf8(query.name), -14)
              .arg(exact ? QStringLiteral("exact") : QStringLiteral("initial"), -8)
              .arg(Median(ours), 10, 'f', 2)
              .arg(Median(fts), 10, 'f', 2)
              .arg(Median(ratios), 7, 'f', 2)
              .arg(totals.sentences, 10)
              .arg(ftsMatches, 10)
              .arg(totals.occurrences, 11)
              .arg(QStringLiteral("%1/%2").arg(totals.books.size()).arg(totals.forms.size()), 11));
}

bool HasIndexes(const QString& path)
{
    SqliteDatabase db;
    bool present = false;
    bool lists = false;
    bool heads = false;
    bool prefixes = false;
    bool otherSpellings = false;
    BuildStamp stamp;
    return db.Open(path, SqliteDatabase::Mode::ReadOnly).ok() && HasSearchIndexes(db, present).ok() && present
        && HasWordPostings(db, lists).ok() && lists && HasWordHeads(db, heads).ok() && heads
        && HasPrefixLists(db, prefixes).ok() && prefixes && HasOtherSpellings(db, otherSpellings).ok()
        && otherSpellings && ReadBuildStamp(db, stamp).ok() && stamp.prefixLists.known();
}

// The indexes as the program makes them: the covering pair, or none. Existing
// covering indexes are kept, which spares a run of one half the rebuild; lists
// made by an earlier version (without their heads, prefix lists or other spellings) are made anew.
bool SetIndexes(const QString& path, bool present, const WORDS_CHECKER& dictionary)
{
    if (present && HasIndexes(path))
        return true;
    const DictionaryForms forms = dictionary.Forms();
    const Status done = RunMaintenanceOn(
        present ? MaintenanceCommand::CreateIndexes : MaintenanceCommand::DropIndexes, path, &forms);
    return done.ok() || Fail(done.message());
}

// The database is filled by the bench, not by indexing: record the dictionary
// as a run would, so that the search does not warn about its version, and
// that its sentences are whole, as a run without the caps records.
bool StampDatabase(const QString& path, const WORDS_CHECKER& dictionary)
{
    SqliteDatabase db;
    if (!db.Open(path).ok())
        return Fail(db.lastError());
    Status written = WriteBuildStamp(db, dictionary.dictionaryVersion);
    if (written.ok())
        written = WriteStoredSentences(db, true);
    return written.ok() || Fail(written.message());
}

bool ParseArguments(const QStringList& list, BenchArguments& args)
{
    for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
        const QString& name = list.at(i);
        const QString& value = list.at(i + 1);
        if (name == QLatin1String("--forms"))
            args.forms = value;
        else if (name == QLatin1String("--corpus"))
            args.corpus = value;
        else if (name == QLatin1String("--cache"))
            args.cache = value;
        else if (name == QLatin1String("--sentences"))
            args.sentences = value.toInt();
        else if (name == QLatin1String("--repeats"))
            args.repeats = std::max(1, value.toInt());
        else if (name == QLatin1String("--queries"))
            args.queries = value.split(u',');
        else if (name == QLatin1String("--indexes") && QStringList { "yes", "no", "both" }.contains(value))
            args.indexes = value;
        else
            return Fail(QStringLiteral("unknown option %1").arg(name));
    }
    return list.size() % 2 == 0 || Fail(QStringLiteral("an option lacks its value"));
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program runs: both the job and FTS5 have the program's settings.
    ConfigureSqliteForProcess();
    QCoreApplication app(argc, argv);
    BenchArguments args;
    if (!ParseArguments(QCoreApplication::arguments().mid(1), args) || args.sentences <= 0)
        return 2;

    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    QElapsedTimer timer;
    timer.start();
    LOAD_WORDS_FORMS loader(dictionary, sizes, args.forms, nullptr);
    loader.start();
    loader.wait();
    if (!dictionary.IsReady()) {
        Fail(QStringLiteral("dictionary %1: %2").arg(args.forms, DictionaryNotReadyMessage(&loader)));
        return 1;
    }
    Print(QStringLiteral("dictionary: %1 forms (%2 ms)\n").arg(dictionary.count).arg(timer.elapsed()));

    BenchDatabases paths;
    if (!BuildDatabases(args, dictionary, paths))
        return 1;
    {
        SqliteDatabase db;
        db.Open(paths.sentences, SqliteDatabase::Mode::ReadOnly)
            .IgnoreError(); // a failure shows as a failed count below
        SqliteStatement count(
            db, QStringLiteral("select (select count(*) from sequences), (select count(*) from words)"));
        if (count.Step())
            Print(QStringLiteral("sentence database: %1 sentences, %2 occurrences\n")
                      .arg(count.ColumnInt64(0))
                      .arg(count.ColumnInt64(1)));
    }

    if (!StampDatabase(paths.sentences, dictionary))
        return 1;
    WORDS_EXCLUDER excluder;
    MeasureExcluder(excluder, args.repeats);
    Print(QStringLiteral(
        "\nlimit 20, no context; times are medians over the rounds in ms, ratios the medians of each round's "
        "ratios\n"
        "search-job = the job on the calling thread, as strofalin-cli runs it; on-thread = the same job "
        "started on a thread of its own, as the window does (the difference is the thread's start)\n"
        "fts5 = FTS5 giving the first 20 matches with their text; ratio = search-job / fts5\n"
        "fts-all = FTS5 listing every match (its id and sentence); ratio-all = search-job / fts-all\n"
        "fts-ids = FTS5 listing the ids of every match, no text; ratio-ids = search-job / fts-ids\n"
        "(the job stops its word queries once the first `limit` hits are known, and reads the text of "
        "those)\n"
        "indexes yes = the covering indexes (form or initial form, sentence) that indexing leaves\n"
        "output = the job's fragments against FTS5's first 20; near classes may differ: FTS5's NEAR "
        "also takes the two words in the other order\n\n"));
    Print(QStringLiteral("query     mode     indexes   search-job  on-thread       fts5   ratio    fts-all "
                         "ratio-all   fts-ids "
                         "ratio-ids fragments/all  output\n"));
    for (const bool indexes : { false, true }) {
        if (args.indexes != QLatin1String("both") && (args.indexes == QLatin1String("yes")) != indexes)
            continue;
        timer.restart();
        if (!SetIndexes(paths.sentences, indexes, dictionary))
            return 1;
        if (indexes)
            Print(QStringLiteral("(indexes created in %1 ms)\n").arg(timer.elapsed()));
        ForEachQuery(args, [&](const QueryClass& query, bool exact) {
            PrintRow(Measure(query, exact, indexes, paths, args, dictionary, excluder));
        });
    }
    if (args.indexes != QLatin1String("no")) {
        Print(QStringLiteral(
            "\ncounts, with the covering indexes: count-job = the job reading the totals alone (limit 0, as "
            "strofalin-cli count runs it); fts5-count = select count(*) from fts where fts match ...; "
            "ratio = count-job / fts5-count (medians as above); sentences = the job's answering sentences "
            "against FTS5's matches; occurrences, books/forms = the rest of the job's totals\n\n"
            "query          mode     count-job fts5-count   ratio  sentences fts5-match occurrences "
            "books/forms\n"));
        ForEachQuery(args, [&](const QueryClass& query, bool exact) {
            MeasureCount(query, exact, paths, args, dictionary, excluder);
        });
    }
    if (args.indexes != QLatin1String("no")) {
        MeasurePrefixWays(paths.sentences, args, dictionary, excluder);
        MeasureFixedCosts(paths, args, dictionary, excluder);
    }
    MeasureCli(paths.sentences, dictionary, args.repeats);
    return 0;
}
