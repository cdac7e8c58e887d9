/*
 * Divides the sentence table into runs of neighbouring sentences with the same book and counts the
 * word occurrences of each run, using a few indexed probes instead of full scans. Read() finds the
 * runs and leaves the counts open; Words() works out a count when first asked and remembers it.
 * Save() does both and stores the outcome in a table from which ReadSaved() restores it without
 * probing. The runs and counts are parallel lists sharing one index, the one RunOf() returns for a
 * sentence.
 */
#include "database/BookExtents.h"

#include "database/SqliteDatabase.h"

#include <algorithm>
#include <climits>

namespace {

// With >= and limit 1 a probe that falls into a gap of the ids lands on the next existing row.
const char* const kSentenceBookAt = "select id, book_id from sequences where id>= :ID order by id limit 1";
// One min() or max() alone is one step into the key; both in one select read the table.
const char* const kSentenceBounds = "select (select min(id) from sequences), (select max(id) from sequences)";
const char* const kOccurrenceBounds = "select (select min(id) from words), (select max(id) from words)";
const char* const kOccurrenceAt = "select id, sequence_id from words where id>= :ID order by id limit 1";
const char* const kOccurrenceBefore = "select id from words where id< :ID order by id desc limit 1";

// The first sentence at `from` or after it, with its book.
struct SentenceAt {
    // Tells "no row from here on" apart from a row whose book is null. Two null books compare
    // equal, so neighbouring sentences without a book form a run of their own.
    bool found = false;
    int32_t id = 0;
    std::optional<int64_t> book;
};

// Keeps one prepared statement for all the probes of a Read().
class SentenceProbe {
public:
    explicit SentenceProbe(SqliteDatabase& db)
        : query_(db, QString::fromUtf8(kSentenceBookAt))
    {
    }
    bool ok() const { return query_.ok(); }
    const QString& error() const { return query_.error(); }
    // The end of the table and a failed step both come back as not found, so the caller must check
    // ok() once its probing is over. The 64-bit argument leaves room for one past the largest
    // 32-bit id.
    SentenceAt At(int64_t from)
    {
        SentenceAt at;
        query_.Reset();
        query_.BindInt64(":ID", from);
        if (query_.Step()) {
            at = { true, query_.ColumnInt(0),
                query_.ColumnIsNull(1) ? std::nullopt : std::optional(query_.ColumnInt64(1)) };
        }
        return at;
    }

private:
    SqliteStatement query_;
};

} // namespace

// A probe sees only the row it lands on, so the result relies on each book's sentences standing
// together in id order.
Status BookExtents::Read(SqliteDatabase& db)
{
    runs_.clear();
    SentenceProbe probe(db);
    // False here means the statement could not be prepared, as when the table has no book_id
    // column. Errors met while stepping are caught by the second check after the loop.
    if (probe.ok()) {
        // From each run's first sentence: strides that double while they land
        // in the run, then halving between the last sentence in it and the
        // first place past it.
        for (SentenceAt start = probe.At(INT32_MIN); start.found; start = probe.At(int64_t(runs_.back().lastSentenceId) + 1)) {
            // With ids 1 to 10 in one book and 11 onwards in the next, the strides land on 2, 4
            // and 8, then on 16, which is past the run. Halving between 8 and 16 tries 12 (past),
            // 10 (inside) and 11 (past), and the run is 1 to 10.
            int64_t last = start.id;
            int64_t past = 0;
            for (int64_t stride = 1;; stride *= 2) {
                const SentenceAt at = probe.At(last + stride);
                if (!at.found || at.book != start.book) {
                    past = last + stride;
                    break;
                }
                last = at.id;
            }
            while (past - last > 1) {
                const int64_t middle = last + (past - last) / 2;
                const SentenceAt at = probe.At(middle);
                // The row found may lie beyond the middle when ids are missing, but never at or
                // after `past`, since the first row from there is known not to be in the run. The
                // gap therefore shrinks on each turn.
                if (at.found && at.book == start.book)
                    last = at.id;
                else
                    past = middle;
            }
            runs_.push_back({ start.id, int32_t(last), start.book });
        }
        if (!probe.ok())
            return Status::Failed(probe.error());
    } else {
        // Sentences without book ids: one run over all of them.
        SqliteStatement bounds(db, QString::fromUtf8(kSentenceBounds));
        // min() over an empty table still yields one row, holding null; without the null check an
        // empty database would get a run from 0 to 0.
        if (bounds.Step() && !bounds.ColumnIsNull(0))
            runs_.push_back({ bounds.ColumnInt(0), bounds.ColumnInt(1), std::nullopt });
        if (!bounds.ok())
            return Status::Failed(bounds.error());
    }
    // -1 marks a count that has not been worked out yet; 0 is a real result.
    words_.assign(runs_.size(), -1);
    SqliteStatement occurrences(db, QString::fromUtf8(kOccurrenceBounds));
    if (occurrences.Step() && !occurrences.ColumnIsNull(0)) {
        minOccurrence_ = occurrences.ColumnInt64(0);
        maxOccurrence_ = occurrences.ColumnInt64(1);
    }
    return occurrences.ok() ? Status::Ok() : Status::Failed(occurrences.error());
}

// Needs the runs in ascending order. The last run that starts at or before the sentence is the
// only candidate. With runs 1-10 and 15-20, sentence 15 gives 1, while 12 falls between them and 0
// comes before both, so each gives -1.
int BookExtents::RunOf(int32_t sentenceId) const
{
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), sentenceId,
        [](int32_t id, const BookRun& run) { return id < run.firstSentenceId; });
    if (after == runs_.begin())
        return -1;
    const auto run = after - 1;
    return sentenceId <= run->lastSentenceId ? int(run - runs_.begin()) : -1;
}

// The first occurrence id whose sentence is `sentenceId` or later; one past
// the largest occurrence id when there is none.
Status BookExtents::FirstOccurrenceFrom(SqliteDatabase& db, int64_t sentenceId, int64_t& occurrenceId)
{
    SqliteStatement probe(db, QString::fromUtf8(kOccurrenceAt));
    int64_t low = minOccurrence_;
    int64_t high = maxOccurrence_ + 1;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        probe.Reset();
        probe.BindInt64(":ID", middle);
        if (!probe.Step()) {
            if (!probe.ok())
                return Status::Failed(probe.error());
            // No row at or after the middle, so the answer can only be lower.
            high = middle;
            continue;
        }
        if (probe.ColumnInt64(1) >= sentenceId)
            high = middle;
        else
            low = probe.ColumnInt64(0) + 1; // every id up to that row's is before the sentence
    }
    // `low` may fall in a gap of the ids: the occurrence is the first row from there.
    probe.Reset();
    probe.BindInt64(":ID", low);
    const bool found = probe.Step();
    if (!probe.ok())
        return Status::Failed(probe.error());
    occurrenceId = found ? probe.ColumnInt64(0) : maxOccurrence_ + 1;
    return Status::Ok();
}

// Counts by the distance between ids, not by rows. If the run's first occurrence is 3 and the next
// run's is 5, the row before 5 is 4, and 4 - 3 + 1 gives 2.
Status BookExtents::Words(SqliteDatabase& db, int index, int64_t& words)
{
    // A reference into the cache, so the assignment below is what saves the count for the next
    // call. at() throws for an index outside the runs.
    int64_t& known = words_.at(size_t(index));
    if (known < 0) {
        const BookRun& run = runs_[size_t(index)];
        int64_t first = 0;
        int64_t end = 0;
        if (const Status found = FirstOccurrenceFrom(db, run.firstSentenceId, first); !found.ok())
            return found;
        if (const Status found = FirstOccurrenceFrom(db, int64_t(run.lastSentenceId) + 1, end); !found.ok())
            return found;
        // The run's last occurrence: the row before `end`, so that the ids of a
        // book removed after the run do not count.
        SqliteStatement before(db, QString::fromUtf8(kOccurrenceBefore));
        before.BindInt64(":ID", end);
        const int64_t last = before.Step() ? before.ColumnInt64(0) : first - 1;
        if (!before.ok())
            return Status::Failed(before.error());
        // A run without occurrences has `first` equal to `end`, and the row before them may lie
        // far below: first 5 and last 2 give -2, which becomes 0.
        known = std::max<int64_t>(0, last - first + 1);
    }
    words = known;
    return Status::Ok();
}

// The counts come with the runs, so Words() afterwards answers from memory. The sort order is the
// one RunOf() depends on.
Status BookExtents::ReadSaved(SqliteDatabase& db)
{
    runs_.clear();
    words_.clear();
    SqliteStatement saved(db,
        QStringLiteral("select first_sentence_id, last_sentence_id, book_id, words from word_postings_books "
                       "order by first_sentence_id"));
    while (saved.Step()) {
        runs_.push_back({ saved.ColumnInt(0), saved.ColumnInt(1),
            saved.ColumnIsNull(2) ? std::nullopt : std::optional(saved.ColumnInt64(2)) });
        words_.push_back(saved.ColumnInt64(3));
    }
    return saved.ok() ? Status::Ok() : Status::Failed(saved.error());
}

// Starts with a fresh Read(), which discards runs and counts held so far, then replaces the whole
// table, so saving again leaves no old rows behind.
Status BookExtents::Save(SqliteDatabase& db)
{
    if (const Status read = Read(db); !read.ok())
        return read;
    if (const Status made = db.Exec(QStringLiteral("drop table if exists word_postings_books; "
                                                   "create table word_postings_books (first_sentence_id "
                                                   "integer, last_sentence_id integer, book_id integer, "
                                                   "words integer)"));
        !made.ok())
        return made;
    SqliteStatement insert(db,
        QStringLiteral("insert into word_postings_books values ( :FIRST , :LAST , :BOOK , :WORDS )"));
    for (size_t run = 0; run < runs_.size(); ++run) {
        int64_t words = 0;
        if (const Status counted = Words(db, int(run), words); !counted.ok())
            return counted;
        // SQLite does not accept new bindings on a statement that has been stepped until it is
        // reset.
        insert.Reset();
        insert.BindInt(":FIRST", runs_[run].firstSentenceId)
            .BindInt(":LAST", runs_[run].lastSentenceId)
            .BindInt64(":WORDS", words);
        // Null is bound explicitly because a reset in SQLite keeps earlier bindings: a run without
        // a book could otherwise be stored with the previous run's book id.
        if (runs_[run].bookId)
            insert.BindInt64(":BOOK", *runs_[run].bookId);
        else
            insert.BindNull(":BOOK");
        if (!insert.Run())
            return Status::Failed(insert.error());
    }
    return Status::Ok();
}
