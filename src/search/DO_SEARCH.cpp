#include "search/DO_SEARCH.h"

#include "database/BuildStamp.h"
#include "database/Maintenance.h"
#include "database/PrefixLists.h"
#include "database/SqliteDatabase.h"
#include "database/SqliteReason.h"
#include "database/WordPostings.h"
#include "dictionary/WordLookup.h"
#include "search/AscendingIntersection.h"
#include "database/BookExtents.h"
#include "search/HitSample.h"
#include "search/IdStreams.h"
#include "search/MatchedWords.h"
#include "search/PostingsCount.h"
#include "search/QueryTerms.h"
#include "search/QueryTree.h"
#include "search/SentenceWords.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

const char* const kWordsByForm
    = "select sequence_id from words where form_id= :INIT group by sequence_id limit 0,100000";
const char* const kWordsByInitForm
    = "select sequence_id from words where initform_id= :INIT group by sequence_id limit 0,100000";
// A range of the key, so the rows come in id order. The hit sentence's row
// gives its book id too, so a fragment's book costs no second look at it.
const char* const kSentenceRangeWithBook
    = "select id, sequence, book_id from sequences where id>= :BEFORE and id<= :AFTER ";
const char* const kSentenceRange = "select id, sequence from sequences where id>= :BEFORE and id<= :AFTER ";
// The statements of a line with phrases, exclusions, prefixes or words of
// several ids (ё and е): every row, in sentence order, which the covering
// indexes give without sorting. Rows of one sentence come in occurrence-id
// order, and occurrence ids are consecutive in text order within a sentence.
const char* const kSentencesByForm
    = "select sequence_id from words where form_id= :ID group by sequence_id order by sequence_id";
const char* const kSentencesByInitForm
    = "select sequence_id from words where initform_id= :ID group by sequence_id order by sequence_id";
const char* const kOccurrencesByForm
    = "select sequence_id, id from words where form_id= :ID order by sequence_id, id";
const char* const kOccurrencesByInitForm
    = "select sequence_id, id from words where initform_id= :ID order by sequence_id, id";
// The same with each occurrence's form, for the totals: the form index covers
// it, the initial-form index reads it from the row.
const char* const kFormOccurrencesByForm
    = "select sequence_id, id, form_id from words where form_id= :ID order by sequence_id, id";
const char* const kFormOccurrencesByInitForm
    = "select sequence_id, id, form_id from words where initform_id= :ID order by sequence_id, id";
// Words outside the dictionary carry the (negative) id of their row here.
// Whether a database holds a word at all: one step into the covering index.
const char* const kHoldsForm = "select 1 from words where form_id= :ID limit 1";
const char* const kHoldsInitForm = "select 1 from words where initform_id= :ID limit 1";
// The first held id from :FROM on, with its first occurrence: one step into
// the covering index, which also passes over every id it lacks.
const char* const kFirstHeldForm = "select form_id, sequence_id, id from words where form_id>= :FROM and "
                                   "form_id<= :TO order by form_id, sequence_id, id limit 1";
const char* const kFirstHeldInitForm
    = "select initform_id, sequence_id, id from words where initform_id>= :FROM and initform_id<= :TO "
      "order by initform_id, sequence_id, id limit 1";
// A word's first sentence, or occurrence, after the given one: one step into the covering index.
const char* const kSentenceAfterByForm
    = "select sequence_id from words where form_id= :ID and sequence_id> :S order by sequence_id limit 1";
const char* const kSentenceAfterByInitForm
    = "select sequence_id from words where initform_id= :ID and sequence_id> :S order by sequence_id limit 1";
const char* const kOccurrenceAfterByForm = "select sequence_id, id from words where form_id= :ID and "
                                           "(sequence_id, id)>(:S, :O) order by sequence_id, id limit 1";
const char* const kOccurrenceAfterByInitForm = "select sequence_id, id from words where initform_id= :ID and "
                                               "(sequence_id, id)>(:S, :O) order by sequence_id, id limit 1";
// A word's sentence lists (WordPostings.h), one row per form it was stored as.
const char* const kPostingsByForm
    = "select form_id, initform_id, sentences, positions from word_postings where form_id= :ID ";
const char* const kPostingsByInitForm
    = "select form_id, initform_id, sentences, positions from word_postings where initform_id= :ID ";
// The held ids of a range with their first occurrences, each id's first row
// its first occurrence: one pass over the lists' covering index.
const char* const kHeldFormsInRange
    = "select form_id, first_sentence_id, first_occurrence_id from word_postings where form_id>= :FROM and "
      "form_id<= :TO order by form_id, first_sentence_id, first_occurrence_id";
const char* const kHeldInitFormsInRange
    = "select initform_id, first_sentence_id, first_occurrence_id from word_postings where initform_id>= :FROM "
      "and initform_id<= :TO order by initform_id, first_sentence_id, first_occurrence_id";
// The heads of the blocks of a range of ids (WordPostings.h).
const char* const kHeadsOfForms
    = "select block, forms from word_postings_heads where block>= :FROM and block<= :TO order by block";
const char* const kHeadsOfInitForms
    = "select block, initforms from word_postings_heads where block>= :FROM and block<= :TO order by block";
// A form's sentence list when it is short: a NULL in place of a list of
// more occurrences, whose blob is then never read.
const char* const kShortListsByForm = "select occurrences, case when occurrences<= :MOST then sentences end "
                                      "from word_postings where form_id= :ID ";
// How often the database holds a word: its lists' counts.
const char* const kStoredByForm
    = "select coalesce(sum(occurrences), 0) from word_postings where form_id= :ID ";
const char* const kStoredByInitForm
    = "select coalesce(sum(occurrences), 0) from word_postings where initform_id= :ID ";
// The same with each word's first occurrence from the sentence lists (none
// for a word that no sentence holds any more).
const char* const kUnknownPrefixByForm
    = "select u.id, p.first_sentence_id, p.first_occurrence_id from unknown_words u left join word_postings p "
      "on p.form_id = u.id where u.word>= :LOW and u.word< :HIGH and +u.id<0 "
      "order by u.id, p.first_sentence_id, p.first_occurrence_id";
const char* const kUnknownPrefixByInitForm
    = "select u.id, p.first_sentence_id, p.first_occurrence_id from unknown_words u left join word_postings p "
      "on p.initform_id = u.id where u.word>= :LOW and u.word< :HIGH and +u.id<0 "
      "order by u.id, p.first_sentence_id, p.first_occurrence_id";
// A prefix's row of the prefix lists (PrefixLists.h), and its sentences in order.
const char* const kPrefixRow = "select candidates, held, sentences from word_postings_prefixes where prefix= :P and "
                               "initforms= :M ";
const char* const kPrefixWords = "select words from word_postings_prefixes where prefix= :P and initforms= :M ";
// The same with the other spellings, in lists made since they are kept.
const char* const kPrefixWordsAndSpellings = "select words, other_spellings from word_postings_prefixes "
                                             "where prefix= :P and initforms= :M ";
const char* const kPrefixSentences = "select sentences from word_postings_prefix_sentences where prefix= :P and "
                                     "initforms= :M order by first_sentence_id";
const char* const kUnknownWord = "select id from unknown_words where word= :W and id<0";
const char* const kUnknownPrefix = "select id from unknown_words where word>= :LOW and word< :HIGH and id<0";
const char* const kBookById = "select id, title, filename from books where id= :ID ";
const char* const kUnknownWordText = "select word from unknown_words where id= :ID ";

// Milliseconds to wait while an indexing run holds the file locked.
constexpr int kBusyTimeoutMs = 10000;

QString FailureText(const QString& path, const QString& reason)
{
    QString text = QString::fromUtf8(kDatabaseConnectError) + u'\n' + path;
    if (!reason.isEmpty())
        text += u'\n' + ExplainSqliteReason(reason);
    return text;
}

} // namespace

DO_SEARCH::DO_SEARCH(SearchRequest request, SearchShared& shared, const WordLookup& dictionary,
    WORDS_EXCLUDER& excluder, SearchSteps& steps, QObject* parent)
    : QThread(parent)
    , request_(std::move(request))
    , dictionary_(dictionary)
    , shared_(shared)
    , excluder_(excluder)
    , steps_(steps)
{
}

DO_SEARCH::~DO_SEARCH()
{
    requestInterruption();
    wait();
}

// A prefix's row of the prefix lists: its counts, and its held words, ids
// ascending, with their first occurrences, once they are asked for.
struct DO_SEARCH::PrefixRow {
    QString key;
    int64_t candidates = 0;
    int64_t held = 0;
    int64_t sentences = 0; // how many the lists keep; none for a prefix of few words
    bool wordsRead = false;
    bool wordsDecoded = false;
    std::vector<int32_t> ids;
    std::vector<Occurrence> heads;
    // Any-form mode, read with the words where the lists keep them: the
    // stored words held here that do not begin with the prefix. The set,
    // which views the text, is made when highlighting first asks (a count
    // never does).
    bool otherSpellingsRead = false;
    QString otherSpellingsText;
    std::optional<QSet<QStringView>> otherSpellings;

    const QSet<QStringView>& OtherSpellings()
    {
        if (!otherSpellings) {
            otherSpellings.emplace();
            for (const QStringView spelling : QStringView(otherSpellingsText).split(u' ', Qt::SkipEmptyParts))
                otherSpellings->insert(spelling);
        }
        return *otherSpellings;
    }
};

// The statements of one database, prepared once and rebound for every word and hit.
struct DO_SEARCH::Statements {
    SqliteDatabase& db;
    const QString wordsSql;
    // One grouped query per word position of a line, so that the words of a
    // line can be stepped side by side; made as lines need them.
    std::vector<std::unique_ptr<SqliteStatement>> words;
    std::unique_ptr<SqliteStatement> sentences;
    // Only for the fragments' books: a database without a usable `books` (or
    // without book ids) is searched as before, its fragments get the empty book.
    std::optional<SqliteStatement> book;
    QHash<int64_t, BookInfo> books; // those read so far; a search adds no book
    // The statements of a query tree's words, handed out in turn for a line
    // and kept for the next.
    enum Rows { kSentences, kOccurrences, kFormOccurrences, kPrefixSentenceRows, kRowKinds };
    const QString pooledSql[kRowKinds];
    std::vector<std::unique_ptr<SqliteStatement>> pools[kRowKinds];
    size_t used[kRowKinds] = {};
    // The ids of the line's terms, resolved once for the count and the hits.
    QHash<QString, std::vector<int32_t>> resolved;
    QHash<QString, std::vector<Occurrence>> resolvedHeads; // of those found by leaps
    // For the totals: read at the first line with hits.
    std::optional<BookExtents> extents;
    // Made as lines need them; unknownUsable turns false when the database
    // has no usable unknown_words.
    std::optional<SqliteStatement> unknownWord;
    std::optional<SqliteStatement> unknownPrefix;
    bool unknownUsable = true;
    std::optional<SqliteStatement> holds;
    // Made for the first large prefix; shared by its words.
    std::optional<SqliteStatement> firstHeld;
    std::optional<SqliteStatement> sentenceAfter;
    std::optional<SqliteStatement> occurrenceAfter;
    // The words' sentence lists: looked for at the first count.
    std::optional<bool> postings;
    std::optional<SqliteStatement> postingsOf;
    std::optional<SqliteStatement> shortLists;
    std::optional<SqliteStatement> heldInRange;
    std::optional<SqliteStatement> heldHeads;
    std::optional<bool> headsUsable;
    std::optional<SqliteStatement> unknownHeld;
    std::optional<SqliteStatement> stored;
    // Made for the first line that checks its sentences' words.
    std::optional<SentenceWords> sentenceWords;
    // The prefix lists: usable when they were made with the search's
    // dictionary (prefixListsMatch, from the stamp) and the sentence lists
    // are current; looked at for the first prefix. Rows read once per key.
    bool prefixListsMatch = false;
    std::optional<bool> prefixLists;
    std::optional<SqliteStatement> prefixRow;
    std::optional<SqliteStatement> prefixWords;
    std::optional<bool> otherSpellings; // the lists keep them; looked at with the first words read
    QHash<QString, std::shared_ptr<PrefixRow>> prefixRows;
    const bool exact;
    bool everyWord = false; // its indexing stored words outside the dictionary
    bool wholeSentences = false; // and every run stored its sentences with all their words
    // Built with this dictionary: the initial forms its rows hold are those
    // the dictionary gives, so highlighting may read them instead.
    bool sameDictionary = false;
    // And the build recorded that dictionary's version: unknown_words holds
    // no word the dictionary knows.
    bool builtWithThisDictionary = false;
    QString failure; // of a statement that looked a word up
    bool toldOld = false;

    Statements(SqliteDatabase& database, bool exact)
        : db(database)
        , wordsSql(QString::fromUtf8(exact ? kWordsByForm : kWordsByInitForm))
        , sentences(std::make_unique<SqliteStatement>(db, QString::fromUtf8(kSentenceRangeWithBook)))
        , pooledSql { QString::fromUtf8(exact ? kSentencesByForm : kSentencesByInitForm),
            QString::fromUtf8(exact ? kOccurrencesByForm : kOccurrencesByInitForm),
            QString::fromUtf8(exact ? kFormOccurrencesByForm : kFormOccurrencesByInitForm),
            QString::fromUtf8(kPrefixSentences) }
        , exact(exact)
    {
        // The words' statements are made when a line first asks for a word.
        if (!sentences->ok()) {
            sentences = std::make_unique<SqliteStatement>(db, QString::fromUtf8(kSentenceRange));
            return;
        }
        book.emplace(db, QString::fromUtf8(kBookById));
        if (!book->ok())
            book.reset();
    }
    bool ok() const { return sentences->ok(); }
    QString error() const { return sentences->error(); }

    SqliteStatement& Holds()
    {
        if (!holds)
            holds.emplace(db, QString::fromUtf8(exact ? kHoldsForm : kHoldsInitForm));
        return *holds;
    }

    // Null when the database has no usable unknown_words.
    SqliteStatement* Unknown(bool prefix)
    {
        std::optional<SqliteStatement>& made = prefix ? unknownPrefix : unknownWord;
        if (!made && unknownUsable) {
            made.emplace(db, QString::fromUtf8(prefix ? kUnknownPrefix : kUnknownWord));
            unknownUsable = made->ok();
        }
        return unknownUsable ? &*made : nullptr;
    }

    SqliteStatement& Words(size_t position)
    {
        while (words.size() <= position)
            words.push_back(std::make_unique<SqliteStatement>(db, wordsSql));
        return *words[position];
    }

    SqliteStatement& FirstHeld()
    {
        if (!firstHeld)
            firstHeld.emplace(db, QString::fromUtf8(exact ? kFirstHeldForm : kFirstHeldInitForm));
        return *firstHeld;
    }

    SqliteStatement& After(bool occurrences)
    {
        std::optional<SqliteStatement>& after = occurrences ? occurrenceAfter : sentenceAfter;
        if (!after)
            after.emplace(db,
                QString::fromUtf8(occurrences ? (exact ? kOccurrenceAfterByForm : kOccurrenceAfterByInitForm)
                                              : (exact ? kSentenceAfterByForm : kSentenceAfterByInitForm)));
        return *after;
    }

    // With the lists: the prefix's words outside the dictionary with their
    // first occurrences; null when it cannot be made.
    SqliteStatement* UnknownHeld()
    {
        if (!unknownHeld && unknownUsable)
            unknownHeld.emplace(db, QString::fromUtf8(exact ? kUnknownPrefixByForm : kUnknownPrefixByInitForm));
        return unknownUsable && unknownHeld->ok() ? &*unknownHeld : nullptr;
    }

    SqliteStatement& Stored()
    {
        if (!stored)
            stored.emplace(db, QString::fromUtf8(exact ? kStoredByForm : kStoredByInitForm));
        return *stored;
    }

    SentenceWords& SentenceRows()
    {
        if (!sentenceWords)
            sentenceWords.emplace(db, exact);
        return *sentenceWords;
    }

    // Whether the words' sentence lists are there and current; looked at once.
    bool HasPostings()
    {
        if (!postings) {
            bool present = false;
            postings = HasWordPostings(db, present).ok() && present;
        }
        return *postings;
    }

    bool HasPrefixLists()
    {
        if (!prefixLists) {
            bool present = false;
            prefixLists = prefixListsMatch && HasPostings() && ::HasPrefixLists(db, present).ok() && present;
        }
        return *prefixLists;
    }

    // Any-form mode: whether the prefix rows keep their other spellings.
    bool HasOtherSpellings()
    {
        if (!otherSpellings) {
            bool present = false;
            otherSpellings = !exact && ::HasOtherSpellings(db, present).ok() && present;
        }
        return *otherSpellings;
    }

    // The words statement reads the other spellings too where HasOtherSpellings.
    SqliteStatement& PrefixRowStatement(bool words)
    {
        std::optional<SqliteStatement>& made = words ? prefixWords : prefixRow;
        if (!made) {
            const char* sql = kPrefixRow;
            if (words)
                sql = HasOtherSpellings() ? kPrefixWordsAndSpellings : kPrefixWords;
            made.emplace(db, QString::fromUtf8(sql));
        }
        return *made;
    }

    // With the lists: the held ids of a range from the lists' index.
    SqliteStatement& HeldInRange()
    {
        if (!heldInRange)
            heldInRange.emplace(db, QString::fromUtf8(exact ? kHeldFormsInRange : kHeldInitFormsInRange));
        return *heldInRange;
    }

    // With the lists: their blocks of heads; null for lists made without them.
    SqliteStatement* HeldHeads()
    {
        if (!headsUsable) {
            bool present = false;
            headsUsable = HasWordHeads(db, present).ok() && present;
            if (*headsUsable) {
                heldHeads.emplace(db, QString::fromUtf8(exact ? kHeadsOfForms : kHeadsOfInitForms));
                headsUsable = heldHeads->ok();
            }
        }
        return *headsUsable ? &*heldHeads : nullptr;
    }

    // The statement of a word's lists, made at the first count; null (and the
    // lists no longer used) when it cannot be made.
    SqliteStatement* PostingsOf()
    {
        if (!HasPostings())
            return nullptr;
        if (!postingsOf)
            postingsOf.emplace(db, QString::fromUtf8(exact ? kPostingsByForm : kPostingsByInitForm));
        if (!postingsOf->ok())
            postings = false;
        return *postings ? &*postingsOf : nullptr;
    }

    // Exact mode: the statement of a form's short list; null without current
    // lists, or when it cannot be made.
    SqliteStatement* ShortLists()
    {
        if (!HasPostings())
            return nullptr;
        if (!shortLists)
            shortLists.emplace(db, QString::fromUtf8(kShortListsByForm));
        return shortLists->ok() ? &*shortLists : nullptr;
    }

    SqliteStatement& Pooled(Rows rows)
    {
        auto& pool = pools[rows];
        if (used[rows] == pool.size())
            pool.push_back(std::make_unique<SqliteStatement>(db, pooledSql[rows]));
        SqliteStatement& statement = *pool[used[rows]++];
        statement.Reset();
        return statement;
    }

    // Resets the statements the line used; the first error among them, if any.
    QString ReleasePooled()
    {
        QString error;
        for (int rows = 0; rows < kRowKinds; ++rows) {
            for (size_t i = 0; i < used[rows]; ++i) {
                SqliteStatement& statement = *pools[rows][i];
                if (!statement.ok() && error.isEmpty())
                    error = statement.error();
                statement.Reset();
            }
            used[rows] = 0;
        }
        for (const auto* after : { &sentenceAfter, &occurrenceAfter }) {
            if (*after && !(*after)->ok() && error.isEmpty())
                error = (*after)->error();
        }
        return error;
    }
};

namespace {

// One word's grouped query, bound and not yet stepped, as a stream of sentence ids.
class StatementStream final : public MatchStream {
public:
    explicit StatementStream(SqliteStatement& query)
        : query_(query)
    {
    }
    bool Next(int32_t& id) override
    {
        if (!query_.Step())
            return false;
        id = query_.ColumnInt(0);
        return true;
    }

private:
    SqliteStatement& query_;
};

// One id's occurrences, bound and not yet stepped.
class OccurrenceStatementStream final : public OccurrenceStream {
public:
    explicit OccurrenceStatementStream(SqliteStatement& query)
        : query_(query)
        , withForm_(query.ColumnCount() > 2)
    {
    }
    bool Next(Occurrence& occurrence) override
    {
        if (!query_.Step())
            return false;
        occurrence = { query_.ColumnInt(0), query_.ColumnInt(1), withForm_ ? query_.ColumnInt(2) : 0 };
        return true;
    }

private:
    SqliteStatement& query_;
    const bool withForm_;
};

// A listed prefix's sentences, a row of the prefix lists at a time. A row
// that does not decode hands the rest to the words' own streams (`rest`),
// from the sentence after the last one given.
class PrefixSentenceStream final : public MatchStream {
public:
    using Rest = std::function<MatchStream*()>;
    PrefixSentenceStream(SqliteStatement& query, Rest rest)
        : query_(query)
        , rest_(std::move(rest))
    {
    }
    bool Next(int32_t& id) override
    {
        if (!restStream_ && !failedOver_) {
            while (next_ >= list_.sentences.size()) {
                if (!query_.Step())
                    return false; // the end, or a failing statement, which the pool tells
                int size = 0;
                const unsigned char* blob = query_.ColumnBlob(0, &size);
                next_ = 0;
                if (!DecodePostings(blob, size, list_) || list_.sentences.empty()
                    || (given_ && list_.sentences.front() <= last_)) {
                    restStream_ = rest_(); // null when the words hold nowhere, or fail
                    failedOver_ = true;
                    break;
                }
            }
        }
        if (restStream_ || failedOver_) {
            failedOver_ = true;
            while (restStream_ && restStream_->Next(id)) {
                if (!given_ || id > last_)
                    return Give(id);
            }
            return false;
        }
        return Give(id = list_.sentences[next_++]);
    }

private:
    bool Give(int32_t id)
    {
        given_ = true;
        last_ = id;
        return true;
    }
    SqliteStatement& query_;
    Rest rest_;
    MatchStream* restStream_ = nullptr;
    bool failedOver_ = false;
    PostingList list_;
    size_t next_ = 0;
    bool given_ = false;
    int32_t last_ = 0;
};

// An upper bound for the texts that begin with `prefix`.
QString PrefixEnd(const QString& prefix)
{
    return prefix + QChar(0xFFFF);
}

} // namespace

// The streams of one line's tree; they live while the line is read.
struct LineStreams {
    std::vector<std::unique_ptr<IdStream>> ids;
    std::vector<std::unique_ptr<OccurrenceStream>> occurrences;
    // Single steps that the words of large prefixes may still take (HeadFirst):
    // the first page of a line takes a few hundred; a line read far opens its words.
    int stepsLeft = 1024;

    template <class T, class... Args> T* Add(Args&&... args)
    {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = made.get();
        if constexpr (std::is_base_of_v<IdStream, T>)
            ids.push_back(std::move(made));
        else
            occurrences.push_back(std::move(made));
        return raw;
    }
};

void DO_SEARCH::run()
{
    failedDatabases_ = 0;
    shared_.fragments_found = 0;
    shared_.searches_run += 1;
    trees_.clear();
    matchers_.clear();
    formTexts_.clear();
    prefixCandidates_.clear();
    for (const QString& line : request_.query_lines) {
        trees_.push_back(ParseQueryLine(line));
        matchers_.push_back(
            std::make_unique<LineMatcher>(trees_.back(), dictionary_, request_.options.exact));
    }
    for (const QString& path : request_.databases) {
        const Status status = SearchDatabase(path);
        if (status.cancelled() || isInterruptionRequested())
            return; // a stopped search reports nothing more
        if (status.failed()) {
            ++failedDatabases_;
            steps_.ReportFailure(status.message());
        }
    }
    if (!isInterruptionRequested())
        steps_.Finish(shared_.fragments_found, shared_.searches_run);
}

Status DO_SEARCH::SearchDatabase(const QString& path)
{
    if (isInterruptionRequested())
        return Status::Cancelled();
    // The search only reads, so it never needs (or takes) write access.
    SqliteDatabase db;
    if (!db.OpenReadOnlyUnread(path).ok())
        return Status::Failed(FailureText(path, db.lastError()));
    db.SetBusyTimeout(kBusyTimeoutMs);
    // The schema, the statements, the build stamp and the first line's queries
    // in one lock of the file; a file that is not a database fails at the
    // first statement. Every later line takes the lock anew. The lock is let
    // go before each window step, so an import waits for one line at most.
    std::optional<SqliteReadTransaction> read(std::in_place, db, SqliteReadTransaction::Lock::Now);
    Statements statements(db, request_.options.exact);
    BuildStamp stamp;
    Status status = statements.ok() ? ReadBuildStamp(db, stamp) : Status::Failed(statements.error());
    const bool slow = status.ok() && LacksSearchIndexes(db, path);
    statements.everyWord = stamp.everyWord;
    statements.wholeSentences = stamp.wholeSentences;
    statements.sameDictionary = status.ok() && DictionaryMismatch(path, stamp, dictionary_.version()).isEmpty();
    statements.builtWithThisDictionary
        = status.ok() && stamp.hasTable && stamp.version.known() && stamp.version == dictionary_.version();
    statements.prefixListsMatch = statements.builtWithThisDictionary && stamp.prefixLists == stamp.version;
    bool warned = !status.ok(); // without a stamp there is nothing to tell
    for (qsizetype i = 0; status.ok() && i < request_.query_lines.size(); ++i) {
        if (!read)
            read.emplace(db);
        QList<SearchFragment> fragments;
        LineTotals totals;
        status = ReadLine(statements, int(i), path, fragments, totals);
        read.reset();
        if (!warned) {
            warned = true;
            WarnOfOtherDictionary(path, stamp);
            WarnOfMissingIndexes(path, slow);
        }
        TellPending();
        if (status.ok() && request_.options.totals && !isInterruptionRequested())
            steps_.Count(totals);
        if (status.ok())
            status = ShowLine(fragments);
    }
    read.reset();
    if (!warned) {
        WarnOfOtherDictionary(path, stamp);
        WarnOfMissingIndexes(path, slow);
    }
    return status.failed() ? Status::Failed(FailureText(path, status.message())) : status;
}

// A database built with another dictionary version is still searched: the
// forms that both versions share keep their ids, so most of what it holds is
// found, and refusing would leave a large database unusable until it is
// indexed again. The user is told that its results may be incomplete.
void DO_SEARCH::WarnOfOtherDictionary(const QString& path, const BuildStamp& stamp)
{
    const QString mismatch = DictionaryMismatch(path, stamp, dictionary_.version());
    if (!mismatch.isEmpty() && !isInterruptionRequested())
        steps_.ReportWarning(mismatch + QStringLiteral(" Результаты поиска в ней могут быть неполными. ")
            + QString::fromUtf8(kIndexAgainAdvice));
}

// Whether the database holds sentences but lacks the covering search indexes,
// and the user has not yet been told so in this program run. Without them
// every word's query reads the whole occurrence table.
bool DO_SEARCH::LacksSearchIndexes(SqliteDatabase& db, const QString& path) const
{
    if (shared_.warnedWithoutIndexes.contains(path))
        return false;
    bool present = true;
    if (!HasSearchIndexes(db, present).ok() || present)
        return false;
    // An empty database (a new one whose first run failed) is no slower without them.
    SqliteStatement any(db, QStringLiteral("select 1 from sequences limit 1"));
    return any.Step();
}

void DO_SEARCH::WarnOfMissingIndexes(const QString& path, bool slow)
{
    if (!slow || isInterruptionRequested())
        return;
    shared_.warnedWithoutIndexes.insert(path);
    steps_.ReportWarning(
        QStringLiteral("В базе данных %1 нет индексов для ускорения поиска, поэтому поиск в ней "
                       "идёт медленно. Создайте их командой меню %2.")
            .arg(path, QString::fromUtf8(kCreateIndexesCommand)));
}

void DO_SEARCH::TellPending()
{
    for (const QString& text : std::exchange(pending_, {})) {
        if (!isInterruptionRequested())
            steps_.ReportWarning(text);
    }
}

namespace {

IdBits BitsOf(const std::vector<int32_t>& sortedIds)
{
    IdBits bits;
    if (sortedIds.empty())
        return bits;
    bits.Span(sortedIds.front(), sortedIds.back());
    for (const int32_t id : sortedIds)
        bits.Set(id);
    return bits;
}

} // namespace

// A held word of a large prefix, with its first occurrence.
struct HeldWord {
    int32_t id = 0;
    Occurrence head;
};

namespace {

// Leaves in `ids` (ascending) those with a first occurrence in `held`, which
// `heads` gets in their order.
void KeepWithHeads(std::vector<HeldWord>& held, std::vector<int32_t>& ids, std::vector<Occurrence>& heads)
{
    const auto byId = [](const HeldWord& a, const HeldWord& b) { return a.id < b.id; };
    if (!std::is_sorted(held.begin(), held.end(), byId))
        std::stable_sort(held.begin(), held.end(), byId);
    size_t kept = 0;
    heads.clear();
    auto next = held.cbegin();
    for (const int32_t id : ids) {
        while (next != held.cend() && next->id < id)
            ++next;
        if (next != held.cend() && next->id == id) {
            ids[kept++] = id;
            heads.push_back(next->head);
        }
    }
    ids.resize(kept);
}

} // namespace

// The ids a term stands for in this database: the dictionary's, and the
// database's own ids of the words outside the dictionary. False on a database error.
//
// A prefix of at least prefixLeapsFrom_ dictionary words, when `heads` is
// given, finds its held words by leaps (KeepHeldByLeaps): `heads` then gets
// each id's first occurrence, and ids the database does not hold are left
// out. Otherwise `heads` stays empty. The ids are the same either way.
bool DO_SEARCH::ResolveTerm(
    Statements& statements, const QueryTerm& term, std::vector<int32_t>& ids, std::vector<Occurrence>* heads)
{
    const QString key = term.typed();
    if (const auto known = statements.resolved.constFind(key); known != statements.resolved.cend()) {
        ids = *known;
        if (heads)
            *heads = statements.resolvedHeads.value(key);
        return true;
    }
    std::vector<Occurrence> found;
    if (!ResolveTermAnew(statements, term, ids, &found))
        return false;
    statements.resolved.insert(key, ids);
    if (!found.empty())
        statements.resolvedHeads.insert(key, found);
    if (heads)
        *heads = std::move(found);
    return true;
}

bool DO_SEARCH::ResolveTermAnew(
    Statements& statements, const QueryTerm& term, std::vector<int32_t>& ids, std::vector<Occurrence>* heads)
{
    if (term.prefix) {
        PrefixRow* row = nullptr;
        if (!ListedPrefix(statements, term, row) || (row && !ReadPrefixWords(statements, *row)))
            return false;
        if (row && row->wordsDecoded) {
            ids = row->ids;
            if (heads)
                *heads = row->heads;
            return true;
        }
    }
    const bool exact = request_.options.exact;
    // With the sentence lists a large prefix's candidates need not be listed
    // and sorted: their bits are enough to keep the held ones (KeepHeldByList).
    const bool byLists = heads && term.prefix && statements.HasPostings();
    const IdBits* marked = byLists ? &PrefixCandidates(term) : nullptr;
    const bool fromBits = marked && !marked->tooWide && marked->count > 0
        && marked->count >= size_t(prefixLeapsFrom_) && marked->count <= size_t(kMaxPrefixCandidates);
    bool capped = false;
    IdBits listed;
    if (!fromBits) {
        TermIds found = DictionaryIds(dictionary_, term, exact);
        ids = std::move(found.ids);
        capped = found.capped;
        if (byLists && ids.size() >= size_t(prefixLeapsFrom_))
            listed = BitsOf(ids);
    }
    const IdBits& candidates = fromBits ? *marked : listed;
    const bool leaps = heads && term.prefix && (fromBits || ids.size() >= size_t(prefixLeapsFrom_));
    std::vector<HeldWord> held; // of a large prefix: the held ids' first occurrences
    const bool kept = !term.prefix         ? true
        : !leaps                           ? KeepHeld(statements, ids)
        : byLists && !candidates.tooWide   ? KeepHeldByList(statements, candidates, ids, held)
                                           : KeepHeldByLeaps(statements, ids, held);
    if (!kept)
        return false;
    const size_t dictionaryIds = ids.size();
    const bool withHeads = leaps && byLists && statements.UnknownHeld();
    if (!UnknownIds(statements, term, ids, withHeads ? &held : nullptr)
        || (leaps && !withHeads
            && !FindHeads(statements, { ids.begin() + std::ptrdiff_t(dictionaryIds), ids.end() }, held)))
        return false;
    // The dictionary's ids come in order; those outside it are merged in.
    const auto unknownFrom = ids.begin() + std::ptrdiff_t(dictionaryIds);
    if (std::is_sorted(ids.begin(), unknownFrom)) {
        std::sort(unknownFrom, ids.end());
        std::inplace_merge(ids.begin(), unknownFrom, ids.end());
    } else {
        std::sort(ids.begin(), ids.end());
    }
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (capped || ids.size() > size_t(kMaxPrefixWords)) {
        ids.resize(std::min(ids.size(), size_t(kMaxPrefixWords)));
        if (!warnedPrefixes_.contains(term.text)) {
            warnedPrefixes_.append(term.text);
            pending_.append(PrefixCappedText(term));
        }
    }
    if (leaps)
        KeepWithHeads(held, ids, *heads);
    return true;
}

// Whether the prefix lists answer for the term, with `row` its row: a
// prefix of three or four letters, lists made with this dictionary and
// current, and no more candidates or held words than a search takes (a
// larger prefix is cut and told of, as without the lists). A prefix that no
// held word begins with has a row of no words. `row` stays null when the
// term is found without the lists. False on a database error
// (statements.failure says it).
bool DO_SEARCH::ListedPrefix(Statements& statements, const QueryTerm& term, PrefixRow*& row)
{
    row = nullptr;
    if (!prefixLists_ || !term.prefix || term.text.size() < kShortestListedPrefix
        || term.text.size() > kLongestListedPrefix || !statements.HasPrefixLists())
        return true;
    const QString key = PrefixListKey(term.text, int(term.text.size()));
    // A key read before and found unfit for the lists is kept as null.
    if (const auto read = statements.prefixRows.constFind(key); read != statements.prefixRows.cend()) {
        row = read->get();
        return true;
    }
    auto made = std::make_shared<PrefixRow>();
    made->key = key;
    SqliteStatement& query = statements.PrefixRowStatement(false);
    query.Reset();
    query.BindText(":P", key).BindInt(":M", statements.exact ? 0 : 1);
    if (query.Step()) {
        made->candidates = query.ColumnInt64(0);
        made->held = query.ColumnInt64(1);
        made->sentences = query.ColumnInt64(2);
    } else {
        made->wordsRead = made->wordsDecoded = true; // no held word begins so
    }
    if (!query.ok()) {
        statements.failure = query.error();
        return false;
    }
    query.Reset();
    if (made->candidates > kMaxPrefixCandidates || made->held > kMaxPrefixWords) {
        statements.prefixRows.insert(key, nullptr);
        return true;
    }
    row = made.get();
    statements.prefixRows.insert(key, std::move(made));
    return true;
}

// The row's held words, read once; a blob that does not decode leaves them
// unread (wordsDecoded false: the term is then found without the lists).
// False on a database error.
bool DO_SEARCH::ReadPrefixWords(Statements& statements, PrefixRow& row)
{
    if (row.wordsRead)
        return true;
    row.wordsRead = true;
    SqliteStatement& query = statements.PrefixRowStatement(true);
    query.Reset();
    query.BindText(":P", row.key).BindInt(":M", statements.exact ? 0 : 1);
    std::vector<WordHead> words;
    if (query.Step()) {
        int size = 0;
        const unsigned char* blob = query.ColumnBlob(0, &size);
        row.wordsDecoded = DecodeWordHeads(blob, size, words) && int64_t(words.size()) == row.held;
        if (row.wordsDecoded && query.ColumnCount() > 1) {
            row.otherSpellingsRead = true;
            row.otherSpellingsText = query.ColumnText(1);
        }
    }
    if (!query.ok()) {
        statements.failure = query.error();
        return false;
    }
    query.Reset();
    if (!row.wordsDecoded)
        return true;
    row.ids.reserve(words.size());
    row.heads.reserve(words.size());
    for (const WordHead& word : words) {
        row.ids.push_back(word.id);
        row.heads.push_back({ word.sentence, word.occurrence });
    }
    return true;
}

const IdBits& DO_SEARCH::PrefixCandidates(const QueryTerm& term)
{
    std::shared_ptr<const IdBits>& known = prefixCandidates_[term.text];
    if (!known) {
        const IdBits* highlighted = nullptr;
        for (size_t k = 0; !highlighted && !request_.options.exact && k < matchers_.size(); ++k)
            highlighted = matchers_[k]->PrefixBits(term.text);
        auto made = std::make_shared<IdBits>();
        if (highlighted)
            *made = *highlighted;
        else
            dictionary_.MarkPrefixIds(YoSpellings(term.text), !request_.options.exact, *made);
        known = std::move(made);
    }
    return *known;
}

namespace {

// Ends a pass that kept the first `kept` ids: false (with the reason in
// statements.failure) when the statement failed.
template <class Statements>
bool KeepFirst(Statements& statements, SqliteStatement& query, std::vector<int32_t>& ids, size_t kept)
{
    if (!query.ok()) {
        statements.failure = query.error();
        return false;
    }
    query.Reset();
    ids.resize(kept);
    return true;
}

} // namespace

// A prefix stands for the words of it that the database holds: many forms
// that begin so never occur in it, and each costs a statement when searched.
// Each step lands on the next id the index holds from a candidate on, with
// its first occurrence, and goes on from the first candidate not below it:
// one step per held id and per run of candidates the database lacks, where
// KeepHeld takes one per candidate (a common prefix has some 90,000 forms,
// of which a database holds a thousand or two).
bool DO_SEARCH::KeepHeldByLeaps(
    Statements& statements, std::vector<int32_t>& ids, std::vector<HeldWord>& heads)
{
    SqliteStatement& query = statements.FirstHeld();
    size_t kept = 0;
    size_t next = 0;
    while (next < ids.size() && kept <= size_t(kMaxPrefixWords)) {
        query.Reset();
        query.BindInt(":FROM", ids[next]).BindInt(":TO", ids.back());
        if (!query.Step())
            break;
        const int32_t id = query.ColumnInt(0);
        next = size_t(std::lower_bound(ids.begin() + std::ptrdiff_t(next), ids.end(), id) - ids.begin());
        if (next < ids.size() && ids[next] == id) {
            heads.push_back({ id, { query.ColumnInt(1), query.ColumnInt(2) } });
            ids[kept++] = id;
            ++next;
        }
    }
    return KeepFirst(statements, query, ids, kept);
}

namespace {

// KeepHeldByList from the blocks of heads: false when a statement fails or a
// blob is damaged (the caller tells them apart by the statement).
bool KeepHeldByHeads(SqliteStatement& blocks, const std::vector<std::pair<int32_t, int32_t>>& clusters,
    const IdBits& candidates, std::vector<int32_t>& ids, std::vector<HeldWord>& heads)
{
    // The blocks of the clusters, each once: neighbouring clusters may share one.
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const auto& [from, to] : clusters) {
        const int64_t first = int64_t(from) >> kHeadsBlockShift;
        const int64_t last = int64_t(to) >> kHeadsBlockShift;
        if (!spans.empty() && first <= spans.back().second + 1)
            spans.back().second = std::max(spans.back().second, last);
        else
            spans.emplace_back(first, last);
    }
    std::vector<WordHead> block;
    for (const auto& [first, last] : spans) {
        blocks.Reset();
        blocks.BindInt64(":FROM", first).BindInt64(":TO", last);
        while (ids.size() <= size_t(kMaxPrefixWords) && blocks.Step()) {
            int size = 0;
            const unsigned char* blob = blocks.ColumnBlob(1, &size);
            block.clear();
            if (!DecodeHeads(blob, size, blocks.ColumnInt64(0), block)) {
                blocks.Reset();
                return false;
            }
            for (const WordHead& head : block) {
                if (ids.size() > size_t(kMaxPrefixWords))
                    break;
                if (candidates.Has(head.id)) {
                    heads.push_back({ head.id, { head.sentence, head.occurrence } });
                    ids.push_back(head.id);
                }
            }
        }
        if (!blocks.ok())
            return false;
    }
    blocks.Reset();
    return true;
}

} // namespace

// The same from the words' sentence lists: the heads of the blocks that the
// candidates span (a few blobs for a prefix of a thousand held words), or, for
// lists made without them, one pass over the span in the lists' index, which
// names every held id with its first occurrence (a few thousand index entries
// where the leaps take a step into the occurrences' index for each held id).
// `ids` gets the held candidates, ascending. Candidates that lie far apart are
// asked for as ranges of their own: the forms of «под» lie in three runs over
// more than a million ids, and the span of them all would hold some forty
// thousand entries of other words.
bool DO_SEARCH::KeepHeldByList(Statements& statements, const IdBits& candidates, std::vector<int32_t>& ids,
    std::vector<HeldWord>& heads)
{
    // A range costs a step into the index, a few dozen of its entries.
    constexpr int64_t kGapWorthARange = 4096;
    const std::vector<std::pair<int32_t, int32_t>> clusters = candidates.Clusters(kGapWorthARange);
    const size_t headsBefore = heads.size();
    ids.clear();
    if (SqliteStatement* blocks = statements.HeldHeads()) {
        if (KeepHeldByHeads(*blocks, clusters, candidates, ids, heads))
            return true;
        if (!blocks->ok()) {
            statements.failure = blocks->error();
            return false;
        }
        ids.clear(); // a damaged blob: the index has the same
        heads.resize(headsBefore);
    }
    SqliteStatement& query = statements.HeldInRange();
    for (const auto& [from, to] : clusters) {
        query.Reset();
        query.BindInt(":FROM", from).BindInt(":TO", to);
        while (ids.size() <= size_t(kMaxPrefixWords) && query.Step()) {
            const int32_t id = query.ColumnInt(0);
            if ((!ids.empty() && ids.back() == id) || !candidates.Has(id))
                continue; // a later form of an id already kept, or no candidate
            heads.push_back({ id, { query.ColumnInt(1), query.ColumnInt(2) } });
            ids.push_back(id);
        }
        if (!query.ok())
            break;
    }
    return KeepFirst(statements, query, ids, ids.size());
}

// The first occurrences of the ids the database holds (words outside the
// dictionary, which unknown_words lists even when no sentence holds them any more).
bool DO_SEARCH::FindHeads(
    Statements& statements, const std::vector<int32_t>& ids, std::vector<HeldWord>& heads)
{
    SqliteStatement& query = statements.FirstHeld();
    for (const int32_t id : ids) {
        query.Reset();
        query.BindInt(":FROM", id).BindInt(":TO", id);
        if (query.Step())
            heads.push_back({ id, { query.ColumnInt(1), query.ColumnInt(2) } });
        if (!query.ok()) {
            statements.failure = query.error();
            return false;
        }
    }
    query.Reset();
    return true;
}

// The same, one step per candidate: for a prefix of few dictionary words.
bool DO_SEARCH::KeepHeld(Statements& statements, std::vector<int32_t>& ids)
{
    SqliteStatement& query = statements.Holds();
    size_t kept = 0;
    for (const int32_t id : ids) {
        query.Reset();
        query.BindInt(":ID", id);
        if (query.Step())
            ids[kept++] = id;
        if (!query.ok()) {
            statements.failure = query.error();
            return false;
        }
        if (kept > size_t(kMaxPrefixWords))
            break;
    }
    query.Reset();
    ids.resize(kept);
    return true;
}

// The ids of unknown_words that the term stands for. With `heads` (a large
// prefix, with the sentence lists) each held one comes with its first
// occurrence, in one statement over unknown_words and the lists' index.
bool DO_SEARCH::UnknownIds(
    Statements& statements, const QueryTerm& term, std::vector<int32_t>& ids, std::vector<HeldWord>* heads)
{
    QStringList spellings = YoSpellings(term.text);
    // Indexing with this very dictionary put only the words it lacks into
    // unknown_words, so a spelling it knows need not be asked for.
    if (!term.prefix && statements.builtWithThisDictionary) {
        spellings.removeIf([&](const QString& spelling) {
            int32_t id = 0;
            int32_t initformId = 0;
            return dictionary_.Find(spelling, id, initformId);
        });
        if (spellings.isEmpty())
            return true;
    }
    SqliteStatement* const unknown = heads ? statements.UnknownHeld() : statements.Unknown(term.prefix);
    if (!unknown)
        return true;
    SqliteStatement& query = *unknown;
    for (const QString& spelling : std::as_const(spellings)) {
        query.Reset();
        if (term.prefix)
            query.BindText(":LOW", spelling).BindText(":HIGH", PrefixEnd(spelling));
        else
            query.BindText(":W", spelling);
        int32_t last = 0; // unknown ids are negative
        while (query.Step() && ids.size() <= size_t(kMaxPrefixWords)) {
            const int32_t id = query.ColumnInt(0);
            if (id == last)
                continue; // a later first occurrence of the same word
            last = id;
            ids.push_back(id);
            if (heads && !query.ColumnIsNull(1))
                heads->push_back({ id, { query.ColumnInt(1), query.ColumnInt(2) } });
        }
        if (!query.ok()) {
            statements.failure = query.error();
            return false;
        }
        query.Reset();
    }
    return true;
}

// A database without words outside the dictionary cannot answer such a word,
// and its occurrence ids skip them, so a phrase may find words that stood
// apart. Told once per database, for the first line that needs them.
void DO_SEARCH::NoteOldDatabase(Statements& statements, const QueryTree& tree)
{
    if (statements.everyWord || statements.toldOld)
        return;
    bool needs = false;
    for (const QueryClause& clause : tree.clauses) {
        needs = needs || clause.phrase;
        for (const QueryTerm& term : clause.terms)
            needs = needs || !IsDictionaryTerm(dictionary_, term);
    }
    if (!needs)
        return;
    statements.toldOld = true;
    pending_.append(
        QStringLiteral("%1: %2").arg(statements.db.path(), QString::fromUtf8(kWithoutUnknownWords)));
}

// The line's totals, hits and fragments; the caller holds the read lock. The
// count walks every answering sentence; the first hits by sentence id are
// found as they always were, the other orders pick from the count's.
Status DO_SEARCH::ReadLine(Statements& statements, int lineIndex, const QString& path,
    QList<SearchFragment>& fragments, LineTotals& totals)
{
    totals.queryLineIndex = lineIndex;
    totals.queryLine = request_.query_lines.at(lineIndex);
    totals.databasePath = path;
    if (isInterruptionRequested())
        return Status::Cancelled();
    excluder_.Clear();
    statements.resolved.clear();
    statements.resolvedHeads.clear();
    const QueryTree& tree = trees_.at(size_t(lineIndex));
    if (!tree.ok() || tree.clauses.empty())
        return Status::Ok(); // the search button refuses such a line before a search starts
    NoteOldDatabase(statements, tree);
    if (request_.options.totals || request_.options.sample != SampleOrder::First) {
        LineHits hits;
        if (Status counted = CountLine(statements, tree, hits); !counted.ok())
            return counted;
        if (Status made = MakeTotals(statements, tree, hits, totals); !made.ok())
            return made;
    }
    if (request_.options.sample == SampleOrder::First) {
        if (Status found = FindLineHits(statements, tree); !found.ok())
            return found;
    } else {
        for (const int32_t id :
            SampleHits(totals, request_.options.sample, request_.options.limit, request_.options.seed))
            excluder_.Push(id);
    }
    return ReadFragments(statements, lineIndex, path, fragments);
}

// A line of words of one id each is read as it always was; any other line
// through its tree's streams.
Status DO_SEARCH::FindLineHits(Statements& statements, const QueryTree& tree)
{
    if (tree.plain()) {
        std::vector<int32_t> wordIds;
        bool single = true;
        for (const QueryClause& clause : tree.clauses) {
            std::vector<int32_t> ids;
            if (!ResolveTerm(statements, clause.terms.front(), ids))
                return Status::Failed(std::exchange(statements.failure, {}));
            if (ids.empty())
                return Status::Ok(); // a word the database does not hold: nothing
            single = single && ids.size() == 1;
            wordIds.push_back(ids.front());
        }
        if (single)
            return FindHits(statements, wordIds);
    }
    LineStreams streams;
    MatchStream* top = LineStream(statements, tree, streams, false);
    if (!statements.failure.isEmpty()) {
        statements.ReleasePooled();
        return Status::Failed(std::exchange(statements.failure, {}));
    }
    int32_t id = 0;
    while (top && excluder_.count < request_.options.limit && top->Next(id)) {
        if ((excluder_.count & 0xFF) == 0 && isInterruptionRequested())
            break;
        excluder_.Push(id);
    }
    const QString error = statements.ReleasePooled();
    if (!statements.failure.isEmpty())
        return Status::Failed(std::exchange(statements.failure, {}));
    return error.isEmpty() ? Status::Ok() : Status::Failed(error);
}

// The large prefixes of a line that are checked in each sentence the rest of
// the line gives, and the word whose occurrence leads to a sentence's rows.
struct SentenceCheck {
    struct Clause {
        size_t index = 0; // in the tree
        std::vector<int32_t> ids; // sorted
        bool negated = false;
    };
    std::vector<Clause> clauses;
    std::vector<int32_t> anchorIds; // of the line's rarest plain word
    std::vector<int32_t> words; // of the sentence checked last

    bool Checks(size_t index) const
    {
        return std::any_of(
            clauses.begin(), clauses.end(), [index](const Clause& clause) { return clause.index == index; });
    }
};

// How many occurrences of the ids the database holds, from the sentence lists.
bool DO_SEARCH::CountStored(Statements& statements, const std::vector<int32_t>& ids, int64_t& occurrences)
{
    SqliteStatement& query = statements.Stored();
    occurrences = 0;
    for (const int32_t id : ids) {
        query.Reset();
        query.BindInt(":ID", id);
        if (query.Step())
            occurrences += query.ColumnInt64(0);
        if (!query.ok()) {
            statements.failure = query.error();
            return false;
        }
    }
    query.Reset();
    return true;
}

// Whether the first page of the line checks its large prefixes sentence by
// sentence: a prefix of a thousand words read up to each of a rare word's few
// sentences costs a step per prefix occurrence in between, where a check of
// the sentence's own rows costs a few. The rare word's count comes from the
// sentence lists; without them the line is streamed. Null when it is not
// worth it, or on a failure (statements.failure).
std::shared_ptr<SentenceCheck> DO_SEARCH::PlanSentenceCheck(Statements& statements, const QueryTree& tree)
{
    const auto plain = [](const QueryClause& clause) { return !clause.phrase && !clause.terms.front().prefix; };
    const auto prefix = [](const QueryClause& clause) { return !clause.phrase && clause.terms.front().prefix; };
    const bool worth = std::any_of(tree.clauses.begin(), tree.clauses.end(), prefix)
        && std::any_of(tree.clauses.begin(), tree.clauses.end(),
            [&plain](const QueryClause& clause) { return plain(clause) && !clause.negated; });
    if (!sentenceChecks_ || !worth || !statements.HasPostings())
        return nullptr;
    auto check = std::make_shared<SentenceCheck>();
    size_t largestPrefix = 0;
    int64_t anchorOccurrences = INT64_MAX;
    for (size_t c = 0; c < tree.clauses.size(); ++c) {
        const QueryClause& clause = tree.clauses[c];
        if (clause.phrase)
            continue;
        const QueryTerm& term = clause.terms.front();
        std::vector<int32_t> ids;
        std::vector<Occurrence> heads;
        if (!ResolveTerm(statements, term, ids, &heads))
            return nullptr;
        if (term.prefix) {
            if (ids.size() >= size_t(prefixLeapsFrom_)) {
                largestPrefix = std::max(largestPrefix, ids.size());
                check->clauses.push_back({ c, std::move(ids), clause.negated });
            }
            continue;
        }
        if (clause.negated)
            continue;
        int64_t occurrences = 0;
        if (!CountStored(statements, ids, occurrences))
            return nullptr;
        if (occurrences < anchorOccurrences) {
            anchorOccurrences = occurrences;
            check->anchorIds = std::move(ids);
        }
    }
    if (check->clauses.empty() || check->anchorIds.empty() || anchorOccurrences > kCheckSentencesUpTo
        || anchorOccurrences > int64_t(largestPrefix) * kCheckPerPrefixWord)
        return nullptr;
    return check;
}

// The sentences that answer the tree: its clauses side by side, those with a
// minus taken away. Null when a clause that must hold holds nowhere, or on a
// failure (then statements.failure says it). With `counting`, each sentence
// comes with the occurrences that answer in it, and their forms.
MatchStream* DO_SEARCH::LineStream(
    Statements& statements, const QueryTree& tree, LineStreams& streams, bool counting)
{
    const std::shared_ptr<SentenceCheck> check = counting ? nullptr : PlanSentenceCheck(statements, tree);
    if (!statements.failure.isEmpty())
        return nullptr;
    std::vector<MatchStream*> kept;
    std::vector<MatchStream*> dropped;
    for (size_t c = 0; c < tree.clauses.size(); ++c) {
        const QueryClause& clause = tree.clauses[c];
        if (check && check->Checks(c))
            continue;
        // A clause with a minus only ever drops sentences: its sentence ids are enough.
        MatchStream* stream = ClauseStream(statements, clause, streams, counting && !clause.negated);
        if (!statements.failure.isEmpty())
            return nullptr;
        if (clause.negated) {
            if (stream)
                dropped.push_back(stream);
        } else if (!stream) {
            return nullptr; // a clause that holds nowhere
        } else {
            kept.push_back(stream);
        }
    }
    MatchStream* top = kept.size() == 1 ? kept.front() : streams.Add<IntersectionStream>(kept);
    if (!dropped.empty()) {
        IdStream* excluded = dropped.size() == 1 ? dropped.front() : streams.Add<UnionStream>(dropped);
        top = streams.Add<ExceptStream>(*top, *excluded);
    }
    if (check) {
        top = streams.Add<CheckedStream>(*top, [&statements, check](int32_t sentence) {
            SentenceWords& rows = statements.SentenceRows();
            int32_t occurrence = 0;
            if (!rows.ok() || !rows.FindOccurrence(check->anchorIds, sentence, occurrence)
                || !rows.Read(sentence, occurrence, check->words)) {
                if (rows.ok())
                    return CheckedStream::Verdict::Fails;
                statements.failure = rows.error();
                return CheckedStream::Verdict::Error;
            }
            for (const SentenceCheck::Clause& clause : check->clauses) {
                const bool holds = std::any_of(check->words.begin(), check->words.end(),
                    [&clause](int32_t id) { return std::binary_search(clause.ids.begin(), clause.ids.end(), id); });
                if (holds == clause.negated)
                    return CheckedStream::Verdict::Fails;
            }
            return CheckedStream::Verdict::Holds;
        });
    }
    return top;
}

// A clause as one stream of sentence ids; null when it holds in no sentence.
MatchStream* DO_SEARCH::ClauseStream(
    Statements& statements, const QueryClause& clause, LineStreams& streams, bool counting)
{
    if (!clause.phrase)
        return TermStream(statements, clause.terms.front(), streams, counting);
    std::vector<OccurrenceStream*> terms;
    for (const QueryTerm& term : clause.terms) {
        std::vector<int32_t> ids;
        std::vector<Occurrence> heads;
        if (!ResolveTerm(statements, term, ids, &heads) || ids.empty())
            return nullptr;
        // Counting reads each occurrence's form, which a first occurrence found by leaps lacks.
        const Statements::Rows rows = counting ? Statements::kFormOccurrences : Statements::kOccurrences;
        const auto open = [&statements, &streams, rows](int32_t id) -> OccurrenceStream* {
            SqliteStatement& query = statements.Pooled(rows);
            query.BindInt(":ID", id);
            return streams.Add<OccurrenceStatementStream>(query);
        };
        if (heads.empty() || counting) {
            std::vector<OccurrenceStream*> each;
            for (const int32_t id : ids)
                each.push_back(open(id));
            terms.push_back(each.size() == 1 ? each.front() : streams.Add<OccurrenceUnion>(each));
            continue;
        }
        // A word's stream is made when its first occurrence comes up.
        const auto make = [&statements, &streams, open, ids = std::move(ids), heads](size_t k) -> OccurrenceStream* {
            const auto after = [&statements, id = ids[k]](const Occurrence& last, Occurrence& next) {
                SqliteStatement& query = statements.After(true);
                query.Reset();
                query.BindInt(":ID", id).BindInt(":S", last.sentence).BindInt(":O", last.id);
                const bool found = query.Step();
                if (found)
                    next = { query.ColumnInt(0), query.ColumnInt(1) };
                query.Reset();
                return found;
            };
            return streams.Add<HeadFirstOccurrences>(
                heads[k], streams.stepsLeft, after, [open, id = ids[k]] { return open(id); });
        };
        terms.push_back(heads.size() == 1 ? make(0) : streams.Add<OccurrenceUnion>(std::move(heads), make));
    }
    return streams.Add<PhraseStream>(terms, clause.gap);
}

// A word's sentences: from its grouped queries, or, when counting, from its
// occurrences one by one.
MatchStream* DO_SEARCH::TermStream(
    Statements& statements, const QueryTerm& term, LineStreams& streams, bool counting)
{
    if (!counting) {
        PrefixRow* listed = nullptr;
        if (!ListedPrefix(statements, term, listed))
            return nullptr;
        if (listed && listed->sentences > 0) {
            // The sentences of all its words from the lists, which spares
            // reading the words; their own streams only if a row of the
            // sentences does not decode.
            SqliteStatement& query = statements.Pooled(Statements::kPrefixSentenceRows);
            query.BindText(":P", listed->key).BindInt(":M", statements.exact ? 0 : 1);
            return streams.Add<PrefixSentenceStream>(query, [this, &statements, &streams, term]() -> MatchStream* {
                std::vector<int32_t> ids;
                std::vector<Occurrence> heads;
                if (!ResolveTerm(statements, term, ids, &heads) || ids.empty())
                    return nullptr;
                return WordsStream(statements, std::move(ids), std::move(heads), streams);
            });
        }
    }
    std::vector<int32_t> ids;
    std::vector<Occurrence> heads;
    if (!ResolveTerm(statements, term, ids, &heads) || ids.empty())
        return nullptr;
    if (counting) {
        std::vector<OccurrenceStream*> each;
        for (const int32_t id : ids) {
            SqliteStatement& query = statements.Pooled(Statements::kFormOccurrences);
            query.BindInt(":ID", id);
            each.push_back(streams.Add<OccurrenceStatementStream>(query));
        }
        OccurrenceStream* occurrences = each.size() == 1 ? each.front() : streams.Add<OccurrenceUnion>(each);
        return streams.Add<OccurrenceSentences>(*occurrences);
    }
    return WordsStream(statements, std::move(ids), std::move(heads), streams);
}

// The sentences of a term's words, from their grouped queries; with their
// first occurrences (`heads`, in the order of `ids`) a word's stream is made
// when its first sentence comes up: a first page of a prefix of a thousand
// words reaches a few dozen of them.
MatchStream* DO_SEARCH::WordsStream(
    Statements& statements, std::vector<int32_t> ids, std::vector<Occurrence> heads, LineStreams& streams)
{
    const auto open = [&statements, &streams](int32_t id) -> MatchStream* {
        SqliteStatement& query = statements.Pooled(Statements::kSentences);
        query.BindInt(":ID", id);
        return streams.Add<StatementStream>(query);
    };
    if (heads.empty()) {
        std::vector<MatchStream*> each;
        for (const int32_t id : ids)
            each.push_back(open(id));
        return each.size() == 1 ? each.front() : streams.Add<UnionStream>(each);
    }
    std::vector<int32_t> firsts;
    firsts.reserve(heads.size());
    for (const Occurrence& head : heads)
        firsts.push_back(head.sentence);
    const auto make = [&statements, &streams, open, ids = std::move(ids), heads = std::move(heads)](
                          size_t k) -> MatchStream* {
        const auto after = [&statements, id = ids[k]](int32_t last, int32_t& next) {
            SqliteStatement& query = statements.After(false);
            query.Reset();
            query.BindInt(":ID", id).BindInt(":S", last);
            const bool found = query.Step();
            if (found)
                next = query.ColumnInt(0);
            query.Reset();
            return found;
        };
        return streams.Add<HeadFirstStream>(
            heads[k].sentence, streams.stepsLeft, after, [open, id = ids[k]] { return open(id); });
    };
    return firsts.size() == 1 ? make(0) : streams.Add<UnionStream>(std::move(firsts), make);
}

// Walks every sentence that answers the line. An occurrence that answers two
// words of the line (or two places of a phrase) counts once, as the
// highlighting marks it once.
Status DO_SEARCH::CountLine(Statements& statements, const QueryTree& tree, LineHits& hits)
{
    bool answered = false;
    if (Status fromLists = CountLineFromPostings(statements, tree, hits, answered); !fromLists.ok() || answered)
        return fromLists;
    hits = LineHits();
    LineStreams streams;
    MatchStream* top = LineStream(statements, tree, streams, true);
    if (!statements.failure.isEmpty()) {
        statements.ReleasePooled();
        return Status::Failed(std::exchange(statements.failure, {}));
    }
    std::vector<Occurrence> matches;
    int32_t id = 0;
    while (top && top->Next(id)) {
        if ((hits.sentences.size() & 0xFFF) == 0 && isInterruptionRequested()) {
            statements.ReleasePooled();
            return Status::Cancelled();
        }
        matches.clear();
        top->AddMatches(matches);
        const auto byId = [](const Occurrence& a, const Occurrence& b) { return a.id < b.id; };
        if (!std::is_sorted(matches.begin(), matches.end(), byId))
            std::sort(matches.begin(), matches.end(), byId);
        matches.erase(std::unique(matches.begin(), matches.end(),
                          [](const Occurrence& a, const Occurrence& b) { return a.id == b.id; }),
            matches.end());
        hits.sentences.push_back(id);
        hits.occurrences.push_back(int32_t(matches.size()));
        for (const Occurrence& match : matches)
            ++hits.forms[match.form];
    }
    const QString error = statements.ReleasePooled();
    return error.isEmpty() ? Status::Ok() : Status::Failed(error);
}

// The same from the words' sentence lists, where the database has them: a
// step per word form instead of one per occurrence; a phrase's words bring
// their occurrence ids. `answered` stays false when the lists cannot answer,
// and the streams count instead.
Status DO_SEARCH::CountLineFromPostings(
    Statements& statements, const QueryTree& tree, LineHits& hits, bool& answered)
{
    answered = false;
    SqliteStatement* const postingsOf = statements.PostingsOf();
    if (!postingsOf)
        return Status::Ok();
    // The ids of every term first: a list read for a phrase needs its occurrence ids.
    std::vector<ListClause> clauses;
    std::vector<std::vector<std::vector<int32_t>>> termIds;
    QSet<int32_t> phraseIds;
    for (const QueryClause& clause : tree.clauses) {
        ListClause& made = clauses.emplace_back();
        made.phrase = clause.phrase;
        made.gap = clause.gap;
        made.negated = clause.negated;
        auto& ids = termIds.emplace_back();
        for (const QueryTerm& term : clause.terms) {
            std::vector<Occurrence> heads;
            if (!ResolveTerm(statements, term, ids.emplace_back(), &heads))
                return Status::Failed(std::exchange(statements.failure, {}));
            if (clause.phrase)
                phraseIds.unite(QSet<int32_t>(ids.back().begin(), ids.back().end()));
        }
    }
    SqliteStatement& query = *postingsOf;
    std::vector<PostingList> lists;
    QHash<int32_t, std::vector<size_t>> listsOfId;
    for (size_t c = 0; c < clauses.size(); ++c) {
        for (const std::vector<int32_t>& ids : termIds[c]) {
            std::vector<size_t>& indexes = clauses[c].terms.emplace_back();
            for (const int32_t id : ids) {
                if (isInterruptionRequested())
                    return Status::Cancelled();
                if (const auto known = listsOfId.constFind(id); known != listsOfId.cend()) {
                    indexes.insert(indexes.end(), known->begin(), known->end());
                    continue;
                }
                std::vector<size_t> ofId;
                query.Reset();
                query.BindInt(":ID", id);
                while (query.Step()) {
                    PostingList& list = lists.emplace_back();
                    list.formId = query.ColumnInt(0);
                    list.initformId = query.ColumnInt(1);
                    int size = 0;
                    const unsigned char* blob = query.ColumnBlob(2, &size);
                    bool decoded = DecodePostings(blob, size, list);
                    if (decoded && phraseIds.contains(id)) {
                        blob = query.ColumnBlob(3, &size);
                        decoded = DecodePositions(blob, size, list);
                    }
                    if (!decoded) {
                        query.Reset();
                        statements.postings = false; // damaged: counted from the rows from now on
                        return Status::Ok();
                    }
                    ofId.push_back(lists.size() - 1);
                }
                if (!query.ok())
                    return Status::Failed(query.error());
                query.Reset();
                indexes.insert(indexes.end(), ofId.begin(), ofId.end());
                listsOfId.insert(id, std::move(ofId));
            }
        }
    }
    CountFromPostings(lists, clauses, hits);
    answered = true;
    return Status::Ok();
}

// The hits by book (the book of a sentence is that of its run of sentences)
// and by form.
Status DO_SEARCH::MakeTotals(
    Statements& statements, const QueryTree& tree, const LineHits& hits, LineTotals& totals)
{
    if (hits.sentences.empty())
        return Status::Ok();
    if (!statements.extents) {
        statements.extents.emplace();
        // Saved with the words' sentence lists; otherwise found by probing.
        Status read = statements.HasPostings() ? statements.extents->ReadSaved(statements.db)
                                               : statements.extents->Read(statements.db);
        if (!read.ok()) {
            statements.extents.reset();
            return read;
        }
    }
    BookExtents& extents = *statements.extents;
    // Books by the run they were first met in; the sentences outside every
    // run and those of runs without a `books` row go to the empty book.
    QHash<int64_t, qsizetype> bookAt; // book id (-1: the empty book) -> index in totals.books
    std::vector<bool> runCounted(extents.runs().size(), false);
    int lastRun = -2;
    qsizetype lastBook = 0;
    for (size_t h = 0; h < hits.sentences.size(); ++h) {
        const int32_t sentence = hits.sentences[h];
        const int run = extents.RunOf(sentence);
        if (run != lastRun) {
            lastRun = run;
            BookInfo book;
            if (run >= 0 && extents.runs()[size_t(run)].bookId && statements.book
                && !ReadBook(statements, *extents.runs()[size_t(run)].bookId, book))
                return Status::Failed(statements.book->error());
            const int64_t key = book == BookInfo() ? -1 : book.id;
            auto at = bookAt.constFind(key);
            if (at == bookAt.cend()) {
                at = bookAt.insert(key, totals.books.size());
                BookTotals& made = totals.books.emplace_back();
                made.book = book;
                made.firstSentenceId = made.lastSentenceId = sentence;
            }
            lastBook = *at;
            BookTotals& totalsOfBook = totals.books[lastBook];
            if (run >= 0 && !runCounted[size_t(run)]) {
                runCounted[size_t(run)] = true;
                int64_t words = 0;
                if (Status counted = extents.Words(statements.db, run, words); !counted.ok())
                    return counted;
                totalsOfBook.words += words;
                const BookRun& extent = extents.runs()[size_t(run)];
                totalsOfBook.firstSentenceId = std::min(totalsOfBook.firstSentenceId, extent.firstSentenceId);
                totalsOfBook.lastSentenceId = std::max(totalsOfBook.lastSentenceId, extent.lastSentenceId);
            }
        }
        BookTotals& totalsOfBook = totals.books[lastBook];
        totalsOfBook.firstSentenceId = std::min(totalsOfBook.firstSentenceId, sentence);
        totalsOfBook.lastSentenceId = std::max(totalsOfBook.lastSentenceId, sentence);
        totalsOfBook.sentences += 1;
        totalsOfBook.occurrences += hits.occurrences[h];
        totalsOfBook.hitSentenceIds.append(sentence);
        totals.sentences += 1;
        totals.occurrences += hits.occurrences[h];
    }
    for (BookTotals& book : totals.books) {
        if (!std::is_sorted(book.hitSentenceIds.begin(), book.hitSentenceIds.end()))
            std::sort(book.hitSentenceIds.begin(), book.hitSentenceIds.end());
    }
    std::sort(totals.books.begin(), totals.books.end(),
        [](const BookTotals& a, const BookTotals& b) { return a.firstSentenceId < b.firstSentenceId; });
    return MakeForms(statements, tree, hits, totals);
}

// The forms' texts: the dictionary's for its ids, unknown_words' for the
// database's own (negative) ids; an id that neither knows is written "#id".
// The spellings of the line's words name their own forms; only the other
// forms (of any-form mode, of prefixes) are looked for through the dictionary.
Status DO_SEARCH::MakeForms(
    Statements& statements, const QueryTree& tree, const LineHits& hits, LineTotals& totals)
{
    QHash<int32_t, QString> wanted;
    for (auto it = hits.forms.cbegin(); it != hits.forms.cend(); ++it) {
        if (it.key() > 0 && !formTexts_.contains(it.key()))
            wanted.insert(it.key(), QString());
    }
    for (const QueryTerm& term : tree.terms()) {
        for (const QString& spelling :
            term.prefix || wanted.isEmpty() ? QStringList() : YoSpellings(term.text)) {
            int32_t id = 0;
            int32_t initformId = 0;
            if (dictionary_.Find(spelling, id, initformId) && wanted.contains(id)) {
                QString& text = wanted[id];
                if (text.isEmpty() || spelling < text)
                    text = spelling;
            }
        }
    }
    QHash<int32_t, QString> others;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (it.value().isEmpty())
            others.insert(it.key(), QString());
        else
            formTexts_.insert(it.key(), it.value());
    }
    if (!others.isEmpty()) {
        dictionary_.FindFormTexts(others);
        formTexts_.insert(others);
    }
    const QHash<int32_t, QString>& texts = formTexts_;
    std::optional<SqliteStatement> unknown;
    for (auto it = hits.forms.cbegin(); it != hits.forms.cend(); ++it) {
        QString text = texts.value(it.key());
        if (it.key() < 0) {
            if (!unknown)
                unknown.emplace(statements.db, QString::fromUtf8(kUnknownWordText));
            unknown->Reset();
            unknown->BindInt(":ID", it.key());
            if (unknown->Step())
                text = unknown->ColumnText(0);
        }
        if (text.isEmpty())
            text = QStringLiteral("#%1").arg(it.key());
        totals.forms.append({ text, it.value() });
    }
    std::sort(totals.forms.begin(), totals.forms.end(), [](const FormTotals& a, const FormTotals& b) {
        return a.occurrences != b.occurrences ? a.occurrences > b.occurrences : a.form < b.form;
    });
    return Status::Ok();
}

Status DO_SEARCH::ShowLine(const QList<SearchFragment>& fragments)
{
    if (isInterruptionRequested())
        return Status::Cancelled();
    shared_.fragments_found += int32_t(fragments.size());
    if (!fragments.isEmpty())
        steps_.Append(fragments);
    return Status::Ok();
}

namespace {

// A word's sentences read from its lists, as a stream.
class ListStream final : public IdStream {
public:
    explicit ListStream(const std::vector<int32_t>& ids)
        : ids_(ids)
    {
    }
    bool Next(int32_t& id) override
    {
        if (next_ == ids_.size())
            return false;
        id = ids_[next_++];
        return true;
    }

private:
    const std::vector<int32_t>& ids_;
    size_t next_ = 0;
};

} // namespace

// Leaves in the id list the sentences that hold every word, at least the
// first `limit` of them, in the order of the full pass.
// In exact mode a word of few occurrences in a line of several comes from
// its sentence list, one row, where stepping its grouped query would read a
// row per sentence; the others are stepped side by side with them. A line of
// one word steps only up to its first page, and in any-form mode a word's
// forms have a row each, wherever the lists put them: a page read per form.
Status DO_SEARCH::FindHits(Statements& statements, const std::vector<int32_t>& wordIds)
{
    const bool fromLists = shortListsUpTo_ > 0 && request_.options.exact && wordIds.size() > 1;
    std::vector<std::vector<int32_t>> lists(wordIds.size());
    std::vector<StatementStream> stepped;
    std::vector<ListStream> listed;
    stepped.reserve(wordIds.size());
    listed.reserve(wordIds.size());
    std::vector<IdStream*> pointers;
    std::vector<size_t> steppedWords;
    for (size_t k = 0; k < wordIds.size(); ++k) {
        bool fromList = false;
        if (fromLists && !ReadShortList(statements, wordIds[k], lists[k], fromList))
            return Status::Failed(std::exchange(statements.failure, {}));
        if (fromList) {
            pointers.push_back(&listed.emplace_back(lists[k]));
            continue;
        }
        SqliteStatement& query = statements.Words(k);
        query.Reset();
        query.BindInt(":INIT", wordIds[k]);
        pointers.push_back(&stepped.emplace_back(query));
        steppedWords.push_back(k);
    }
    const IntersectionEnd end = IntersectAscending(pointers, request_.options.limit, excluder_);
    for (const size_t k : steppedWords) {
        SqliteStatement& query = statements.Words(k);
        if (!query.ok())
            return Status::Failed(query.error());
        query.Reset();
    }
    return end == IntersectionEnd::Complete ? Status::Ok() : CollectAllSentences(statements, wordIds);
}

// Exact mode: the form's sentences, ascending, from its lists when the database has them
// current and they hold at most shortListsUpTo_ occurrences in all; `listed`
// says whether they did. False only on a failure (statements.failure).
bool DO_SEARCH::ReadShortList(
    Statements& statements, int32_t wordId, std::vector<int32_t>& sentences, bool& listed)
{
    listed = false;
    sentences.clear();
    SqliteStatement* const query = statements.ShortLists();
    if (!query)
        return true;
    query->Reset();
    query->BindInt64(":MOST", shortListsUpTo_).BindInt(":ID", wordId);
    int64_t occurrences = 0;
    bool rows = false;
    PostingList list;
    while (query->Step()) {
        occurrences += query->ColumnInt64(0);
        if (occurrences > shortListsUpTo_ || query->ColumnIsNull(1)) {
            query->Reset();
            return true; // too many to read whole: stepped instead
        }
        int size = 0;
        const unsigned char* blob = query->ColumnBlob(1, &size);
        list = PostingList();
        if (!DecodePostings(blob, size, list)) {
            query->Reset();
            statements.postings = false; // damaged: read from the rows from now on
            return true;
        }
        // Each list ascends; a form stored under two initial forms has two.
        const size_t before = sentences.size();
        sentences.insert(sentences.end(), list.sentences.begin(), list.sentences.end());
        if (rows)
            std::inplace_merge(sentences.begin(), sentences.begin() + ptrdiff_t(before), sentences.end());
        rows = true;
    }
    if (!query->ok()) {
        statements.failure = query->error();
        return false;
    }
    query->Reset();
    sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
    listed = true;
    return true;
}

// The full pass: the first word's sentences fill the list, each further word
// marks those it also occurs in, and the unmarked ones are dropped. Every row
// of every word is read, in whatever order the queries return them.
Status DO_SEARCH::CollectAllSentences(Statements& statements, const std::vector<int32_t>& wordIds)
{
    excluder_.Clear();
    for (size_t k = 0; k < wordIds.size(); ++k) {
        if (isInterruptionRequested())
            return Status::Cancelled();
        if (!CollectSentences(statements.Words(0), wordIds[k], k == 0))
            return Status::Failed(statements.Words(0).error());
    }
    return Status::Ok();
}

namespace {

// The initial forms that the database stores for the words of a hit sentence,
// so that any-form highlighting need not look each word up in the dictionary
// (a walk through three million words for each). They are found from the
// first word the dictionary knows: one statement steps into the initial
// forms' index to its occurrence and reads on from the sentence's first row.
// Occurrence ids run on without a gap within a sentence, so that row stands
// as many rows before it as there are words before it. They stand for the words only when there are as many and
// that word's is its own: a database that left words out (capped sentences,
// dictionary words only) has fewer, and its sentences are looked up word by word.
bool StoredInitforms(SentenceWords& rows, const LineMatcher& matcher, int32_t sentence,
    const QStringList& words, std::vector<int32_t>& initforms)
{
    for (qsizetype k = 0; k < words.size(); ++k) {
        const int32_t id = matcher.InitformOf(words[k]);
        if (id == LineMatcher::kNotFound)
            continue;
        initforms.reserve(size_t(words.size()) + 1);
        if (!rows.ok() || !rows.ReadAround(id, int32_t(k), sentence, initforms))
            return false;
        return initforms.size() == size_t(words.size()) && initforms[size_t(k)] == id;
    }
    return false;
}

} // namespace

Status DO_SEARCH::ReadFragments(
    Statements& statements, int lineIndex, const QString& path, QList<SearchFragment>& fragments)
{
    // What the database keeps of each prefix of the line, asked once.
    QHash<QString, LineMatcher::HeldPrefix> heldPrefixes;
    for (int32_t f = 0; f < excluder_.count && f < request_.options.limit; ++f) {
        if (isInterruptionRequested())
            return Status::Cancelled();
        SearchFragment fragment;
        fragment.queryLineIndex = lineIndex;
        fragment.queryLine = request_.query_lines.at(lineIndex);
        fragment.databasePath = path;
        fragment.hitSentenceId = excluder_.sequence_ids[f];
        // A line whose fragments cannot all be read shows and counts none of them.
        if (!ReadFragment(statements, fragment))
            return Status::Failed(
                statements.sentences->ok() ? statements.book->error() : statements.sentences->error());
        const LineMatcher& matcher = *matchers_.at(size_t(lineIndex));
        LineMatcher::StoredInitforms stored;
        if (!request_.options.exact && statements.sameDictionary)
            stored = [&](const QStringList& words, std::vector<int32_t>& initforms) {
                return StoredInitforms(statements.SentenceRows(), matcher, fragment.hitSentenceId, words, initforms);
            };
        LineMatcher::HeldPrefixes held;
        if (stored)
            held = [&](const QString& text) -> LineMatcher::HeldPrefix {
                if (const auto known = heldPrefixes.constFind(text); known != heldPrefixes.cend())
                    return *known;
                PrefixRow* row = nullptr;
                const bool read = ListedPrefix(statements, { text, true }, row) && row && ReadPrefixWords(statements, *row);
                statements.failure.clear(); // without them highlighting marks the dictionary's candidates
                LineMatcher::HeldPrefix made;
                if (read && row->wordsDecoded)
                    made = { &row->ids, row->otherSpellingsRead ? &row->OtherSpellings() : nullptr };
                heldPrefixes.insert(text, made);
                return made;
            };
        for (const FragmentSentence& sentence : std::as_const(fragment.sentences)) {
            if (sentence.id == fragment.hitSentenceId)
                fragment.matches = matcher.Match(sentence.text, stored, held, statements.wholeSentences);
        }
        fragments.append(std::move(fragment));
    }
    return Status::Ok();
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
    query.Reset();
    if (!first)
        excluder_.Compact();
    return true;
}

// The hit sentence with its context from the same book: the sentences of the
// range that carry the hit's book id and are not cut off from it by another
// book's sentence. At a book's edge the fragment has less context.
bool DO_SEARCH::ReadFragment(Statements& statements, SearchFragment& fragment)
{
    // 64-bit bounds: an id near the integer limit must not wrap around.
    SqliteStatement& query = *statements.sentences;
    query.Reset();
    query.BindInt64(":BEFORE", int64_t(fragment.hitSentenceId) - request_.options.before);
    query.BindInt64(":AFTER", int64_t(fragment.hitSentenceId) + request_.options.after);
    const bool withBooks = query.ColumnCount() > 2;
    std::vector<std::optional<int64_t>> bookIds;
    while (query.Step()) {
        fragment.sentences.append({ query.ColumnInt(0), query.ColumnText(1) });
        bookIds.push_back(
            withBooks && !query.ColumnIsNull(2) ? std::optional(query.ColumnInt64(2)) : std::nullopt);
    }
    if (!query.ok())
        return false;
    query.Reset();
    const std::optional<int64_t> bookId = KeepHitBook(fragment, bookIds);
    return !statements.book || !bookId || ReadBook(statements, *bookId, fragment.book);
}

// Leaves in the fragment the run of sentences around the hit whose book is the
// hit's; returns the hit's book id (none when its row is missing, or a
// database without book ids, whose sentences all stay).
std::optional<int64_t> DO_SEARCH::KeepHitBook(
    SearchFragment& fragment, const std::vector<std::optional<int64_t>>& bookIds)
{
    qsizetype hit = 0;
    while (hit < fragment.sentences.size() && fragment.sentences[hit].id != fragment.hitSentenceId)
        ++hit;
    if (hit == fragment.sentences.size()) {
        fragment.sentences.clear();
        return std::nullopt;
    }
    const std::optional<int64_t> book = bookIds[size_t(hit)];
    qsizetype first = hit;
    while (first > 0 && bookIds[size_t(first - 1)] == book)
        --first;
    qsizetype end = hit + 1;
    while (end < fragment.sentences.size() && bookIds[size_t(end)] == book)
        ++end;
    fragment.sentences = fragment.sentences.mid(first, end - first);
    return book;
}

bool DO_SEARCH::ReadBook(Statements& statements, int64_t bookId, BookInfo& book)
{
    if (const auto known = statements.books.constFind(bookId); known != statements.books.cend()) {
        book = *known;
        return true;
    }
    SqliteStatement& query = *statements.book;
    query.Reset();
    query.BindInt64(":ID", bookId);
    if (query.Step()) {
        book = { query.ColumnInt(0), query.ColumnText(1), query.ColumnText(2) };
        statements.books.insert(bookId, book);
    }
    if (!query.ok())
        return false;
    query.Reset();
    return true;
}
