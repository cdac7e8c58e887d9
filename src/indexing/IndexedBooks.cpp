#include "indexing/IndexedBooks.h"

#include "database/SqliteDatabase.h"

#include <limits>

namespace {

// Two subqueries: SQLite reads a lone min() or max() from the end of the key,
// but scans the whole table for both in one select.
const QString kIdRange
    = QStringLiteral("select (select min(id) from sequences), (select max(id) from sequences)");
const QString kRowAtOrAfter
    = QStringLiteral("select id, book_id from sequences where id>= :ID order by id limit 1");

// The book id of the first sentence whose id is at least id (the largest
// possible value when there is none). False on a database error.
bool BookAtOrAfter(SqliteStatement& next, int64_t id, int64_t& bookId)
{
    next.BindInt64(":ID", id);
    bookId = next.Step() ? next.ColumnInt64(1) : std::numeric_limits<int64_t>::max();
    next.Reset(); // no read lock stays behind for the shell
    return next.ok();
}

} // namespace

Status FindSentenceOfBook(SqliteDatabase& db, int64_t bookId, bool& found)
{
    found = false;
    int64_t low = 0;
    int64_t high = 0;
    {
        SqliteStatement range(db, kIdRange);
        if (!range.Step())
            return Status::Failed(range.error());
        if (range.ColumnIsNull(0))
            return Status::Ok(); // no sentence at all
        low = range.ColumnInt64(0);
        high = range.ColumnInt64(1);
    }
    // The smallest id from which on the next sentence's book is bookId or later.
    SqliteStatement next(db, kRowAtOrAfter);
    int64_t book = 0;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (!BookAtOrAfter(next, middle, book))
            return Status::Failed(next.error());
        if (book >= bookId)
            high = middle;
        else
            low = middle + 1;
    }
    if (!BookAtOrAfter(next, low, book))
        return Status::Failed(next.error());
    found = book == bookId;
    return Status::Ok();
}
