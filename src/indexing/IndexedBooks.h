#pragma once

#include "common/Status.h"

#include <cstdint>

class SqliteDatabase;

// Looks for a stored sentence of one book without reading the whole sentence
// table. The indexing job gives sentence ids in the order in which it registers
// books, so along the ids the book id only grows; a binary search over the
// ids (a few dozen key lookups) finds the book's first sentence. A book found
// this way certainly has sentences; "not found" is certain only where the
// order holds, so the caller checks that answer by other means.
// Fails on a database error, with SQLite's reason.
Status FindSentenceOfBook(SqliteDatabase& db, int64_t bookId, bool& found);
