#include "search/DO_SEARCH.h"

#include "database/SqliteDatabase.h"
#include "dictionary/WORDS_CHECKER.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

namespace {

const char* const kWordsByForm
    = "select sequence_id from words where form_id= :INIT group by sequence_id limit 0,100000";
const char* const kWordsByInitForm
    = "select sequence_id from words where initform_id= :INIT group by sequence_id limit 0,100000";
const char* const kSentenceRange = "select sequence from sequences where id>= :BEFORE and id<= :AFTER ";

// Milliseconds to wait while an indexing run holds the file locked.
constexpr int kBusyTimeoutMs = 10000;

QString FailureText(const QString& path, const QString& reason)
{
    QString text = QString::fromUtf8(kDatabaseConnectError) + u'\n' + path;
    if (!reason.isEmpty())
        text += u'\n' + reason;
    return text;
}

} // namespace

DO_SEARCH::DO_SEARCH(SearchShared& shared, const WORDS_CHECKER& dictionary, WORDS_EXCLUDER& excluder,
    SearchSteps& steps, QObject* parent)
    : QThread(parent)
    , shared_(shared)
    , dictionary_(dictionary)
    , excluder_(excluder)
    , steps_(steps)
{
}

DO_SEARCH::~DO_SEARCH()
{
    wait();
}

// The statements of one database, prepared once and rebound for every word and hit.
struct DO_SEARCH::Statements {
    SqliteStatement words;
    SqliteStatement sentences;

    Statements(SqliteDatabase& db, bool exact)
        : words(db, QString::fromUtf8(exact ? kWordsByForm : kWordsByInitForm))
        , sentences(db, QString::fromUtf8(kSentenceRange))
    {
    }
    QString error() const { return !words.ok() ? words.error() : sentences.error(); }
};

void DO_SEARCH::run()
{
    failedDatabases_ = 0;
    shared_.fragments_found = 0;
    shared_.searches_run += 1;
    for (int d = 0; d < shared_.database_count; ++d) {
        if (!SearchDatabase(d))
            ++failedDatabases_;
    }
    steps_.Finish(shared_.fragments_found, shared_.searches_run);
}

bool DO_SEARCH::SearchDatabase(int index)
{
    QString path;
    SearchOptions options = shared_.options;
    if (!steps_.Connect(index, path, options)) {
        steps_.ReportFailure(QString::fromUtf8(kDatabaseConnectError));
        return false;
    }
    // The search only reads, so it never needs (or takes) write access.
    SqliteDatabase db;
    if (!db.Open(path, SqliteDatabase::Mode::ReadOnly).ok()) {
        steps_.ReportFailure(FailureText(path, db.lastError()));
        return false;
    }
    db.SetBusyTimeout(kBusyTimeoutMs);
    // Options read for a database that could not be opened are not taken over.
    shared_.options = options;
    Statements statements(db, options.exact);
    bool ok = statements.words.ok() && statements.sentences.ok();
    for (qsizetype i = 0; ok && i < shared_.query_lines.size(); ++i)
        ok = SearchLine(statements, shared_.query_lines.at(i), options);
    if (!ok)
        steps_.ReportFailure(FailureText(path, statements.error()));
    return ok;
}

bool DO_SEARCH::SearchLine(Statements& statements, const QString& line, const SearchOptions& options)
{
    QStringList words;
    SplitWords(LowerCase(line), words, kMaxWordLength);
    excluder_.Clear();
    int k = 0;
    for (const QString& word : std::as_const(words)) {
        int32_t formId = 0;
        int32_t initformId = 0;
        if (!dictionary_.Find(word, formId, initformId))
            continue; // words the dictionary does not know take no part
        if (!CollectSentences(statements.words, options.exact ? formId : initformId, k == 0))
            return false;
        ++k;
    }
    if (k == 0)
        return true;

    QStringList resultLines;
    const int32_t fragmentsBefore = shared_.fragments_found;
    for (int32_t f = 0; f < excluder_.count && f < options.limit; ++f) {
        if (!AppendFragment(statements.sentences, excluder_.sequence_ids[f], options, resultLines)) {
            // The line's fragments are not shown, so they are not counted either.
            shared_.fragments_found = fragmentsBefore;
            return false;
        }
    }
    if (!resultLines.isEmpty())
        steps_.Append(resultLines);
    return true;
}

bool DO_SEARCH::CollectSentences(SqliteStatement& query, int32_t id, bool first)
{
    query.Reset();
    query.BindInt(":INIT", id);
    while (query.Step()) {
        if (first)
            excluder_.Push(query.ColumnInt(0));
        else
            excluder_.Mark(query.ColumnInt(0));
    }
    if (!query.ok())
        return false;
    query.Reset(); // hold no read lock between words
    if (!first)
        excluder_.Compact();
    return true;
}

bool DO_SEARCH::AppendFragment(
    SqliteStatement& query, int32_t sequenceId, const SearchOptions& options, QStringList& resultLines)
{
    // 64-bit bounds: an id near the integer limit must not wrap around.
    query.Reset();
    query.BindInt64(":BEFORE", int64_t(sequenceId) - options.before);
    query.BindInt64(":AFTER", int64_t(sequenceId) + options.after);
    while (query.Step())
        resultLines.append(query.ColumnText(0));
    if (!query.ok())
        return false;
    query.Reset();
    shared_.fragments_found += 1;
    resultLines.append(QString::fromLatin1(kSearchSeparator));
    return true;
}
