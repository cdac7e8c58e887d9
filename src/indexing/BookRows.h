#pragma once

#include "common/Status.h"

#include <QString>
#include <cstdint>

class SqliteDatabase;

// The ids one file's rows take, for checking and undoing its import.
struct FileRows {
    int64_t bookRowId = 0;
    int32_t bookId = -1; // what its sentences carry
    int64_t firstSentenceId = 0;
    int32_t sentenceCount = 0;
    int64_t firstOccurrenceId = 0; // may be one past the largest id when the file has none
    int32_t occurrenceCount = 0;
};

// How many of a file's rows the database holds after its import.
struct ArrivedRows {
    int32_t sentences = 0;
    int32_t occurrences = 0;
};

// The rows of the books a run indexes in the target database: the books row of
// a file (found, registered, deleted), whether a registered file is done, the
// first free sentence and occurrence ids, and the check and undo of one file's
// import. A failed call carries SQLite's reason as it stands.
class BookRows {
public:
    explicit BookRows(SqliteDatabase& db);

    // The first free ids, after the largest stored; read again under the import lock.
    Status ReadFirstIds();
    int64_t nextSentenceId() const { return nextSentenceId_; }
    int64_t nextOccurrenceId() const { return nextOccurrenceId_; }

    // The books row of a file (same path and size), or 0.
    Status Find(const QString& path, int32_t size, int64_t& bookRowId);
    // Whether a registered book has a stored sentence, found without reading
    // the whole sentence table; false for 0 (no book).
    Status IsProvenDone(int64_t bookRowId, bool& done);
    // Whether the registered book of a file with sentenceCount sentences is
    // done, asked under the import lock.
    Status IsIndexed(int64_t bookRowId, int sentenceCount, bool& indexed);

    // Failed (with the reason a file is refused) when a file of sentenceCount
    // sentences would take ids past the largest 32-bit one.
    Status RoomFor(int sentenceCount) const;
    // Registers a file of sentenceCount sentences: rows gets its books row and
    // the ids its rows will take.
    Status Register(
        const QString& path, const QString& title, int32_t size, int sentenceCount, FileRows& rows);
    // Counts the file's rows the shell stored; rows of another book that took
    // the same ids are not counted.
    Status CountArrived(const FileRows& rows, ArrivedRows& arrived);
    // Removes whatever of the file was stored and its books row, in one
    // transaction; another book's rows stay.
    Status Undo(const FileRows& rows);
    Status DeleteBook(int64_t bookRowId);
    // After a whole import: the next file's ids follow the file's.
    void Stored(const FileRows& rows);

private:
    Status ReadLargestId(const QString& sql, int64_t& nextId);
    Status HasSentences(int64_t bookId, bool& has);
    Status IsInterrupted(int64_t bookRowId, bool& interrupted);
    Status CountRows(const QString& sql, const FileRows& rows, int32_t& arrived);
    Status DeleteRows(const QString& sql, const FileRows& rows);

    SqliteDatabase& db_;
    // 64 bits, so that the id after the largest a database can hold is seen, not wrapped.
    int64_t nextSentenceId_ = 1;
    int64_t nextOccurrenceId_ = 1;
};

// Why a file is refused when the ids of what (sentences, occurrences) run out.
QString IdsRunOutText(const QString& what);

// Told when fewer rows arrived than the file's import file held; empty when all did.
QString ShortfallText(const FileRows& rows, const ArrivedRows& arrived);
