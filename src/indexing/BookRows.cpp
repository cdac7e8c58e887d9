#include "indexing/BookRows.h"

#include "common/CountText.h"
#include "database/SqliteDatabase.h"
#include "indexing/IndexedBooks.h"

#include <climits>
#include <sqlite3.h>

namespace {

const QString kSelectBook = QStringLiteral("select id from books where filename= :FN and filesize= :FS ");
const QString kInsertBook
    = QStringLiteral("insert into books (filename,title,filesize) values( :FN , :TT , :FS )");
const QString kSelectBookKey = QStringLiteral("select seq from sqlite_sequence where name= :NAME ");
// A file's rows are its ids that carry its book: a run from elsewhere that
// took the same ids (or a shell that failed on them) keeps its own rows.
const QString kCountSentences
    = QStringLiteral("select count(*) from sequences where id>= :FS and id<= :LS and book_id= :BOOK ");
const QString kCountOccurrences
    = QStringLiteral("select count(*) from words where id>= :FO and id<= :LO "
                     "and sequence_id>= :FS and sequence_id<= :LS and not exists "
                     "(select 1 from sequences where sequences.id=words.sequence_id "
                     "and sequences.book_id<> :BOOK )");
const QString kDeleteSentences
    = QStringLiteral("delete from sequences where id>= :FS and id<= :LS and book_id= :BOOK ");
const QString kDeleteOccurrences
    = QStringLiteral("delete from words where id>= :FO and id<= :LO "
                     "and sequence_id>= :FS and sequence_id<= :LS and not exists "
                     "(select 1 from sequences where sequences.id=words.sequence_id "
                     "and sequences.book_id<> :BOOK )");
const QString kDeleteBook = QStringLiteral("delete from books where id= :ID ");
const QString kSelectBookSentence = QStringLiteral("select id from sequences where book_id= :ID limit 1");

Status Failed(const SqliteStatement& statement)
{
    return Status::Failed(statement.error());
}

// Binds the file's id ranges and book to one of the statements above.
void BindFileRows(SqliteStatement& statement, const QString& sql, const FileRows& rows)
{
    statement.BindInt64(":FS", rows.firstSentenceId)
        .BindInt64(":LS", rows.firstSentenceId + rows.sentenceCount - 1)
        .BindInt(":BOOK", rows.bookId);
    if (sql.contains(QStringLiteral(":FO")))
        statement.BindInt64(":FO", rows.firstOccurrenceId)
            .BindInt64(":LO", rows.firstOccurrenceId + rows.occurrenceCount - 1);
}

} // namespace

BookRows::BookRows(SqliteDatabase& db)
    : db_(db)
{
}

Status BookRows::ReadFirstIds()
{
    const Status sentences = ReadLargestId(QStringLiteral("select max(id) from sequences"), nextSentenceId_);
    if (!sentences.ok())
        return sentences;
    return ReadLargestId(QStringLiteral("select max(id) from words"), nextOccurrenceId_);
}

Status BookRows::ReadLargestId(const QString& sql, int64_t& nextId)
{
    SqliteStatement statement(db_, sql);
    if (!statement.Step())
        return Failed(statement);
    nextId = statement.ColumnIsNull(0) ? 1 : statement.ColumnInt64(0) + 1;
    return Status::Ok();
}

Status BookRows::Find(const QString& path, int32_t size, int64_t& bookRowId)
{
    SqliteStatement statement(db_, kSelectBook);
    statement.BindText(":FN", path).BindInt(":FS", size);
    bookRowId = statement.Step() ? statement.ColumnInt64(0) : 0;
    return statement.ok() ? Status::Ok() : Failed(statement);
}

// Whether the book has a stored sentence.
Status BookRows::HasSentences(int64_t bookId, bool& has)
{
    SqliteStatement statement(db_, kSelectBookSentence);
    statement.BindInt64(":ID", bookId);
    has = statement.Step();
    return statement.ok() ? Status::Ok() : Failed(statement);
}

// A file is registered before the shell imports its rows, and the shell imports
// them in one transaction. A registered file without any sentence therefore
// belongs to a run that was killed before its import committed, unless its text
// simply holds no sentence (checked by the caller). Databases whose sentences
// carry the book id -1 cannot tell, so their registered files count as done.
// Both questions read the whole sentence table, so they are asked only when
// IsProvenDone found no sentence of the book.
Status BookRows::IsInterrupted(int64_t bookRowId, bool& interrupted)
{
    bool has = false;
    Status asked = HasSentences(bookRowId, has);
    if (asked.ok() && !has)
        asked = HasSentences(-1, has);
    interrupted = !has;
    return asked;
}

// A registered book with a stored sentence is done, and nearly every registered
// book has one: this answers without reading the whole table (see
// FindSentenceOfBook).
Status BookRows::IsProvenDone(int64_t bookRowId, bool& done)
{
    done = false;
    if (bookRowId == 0)
        return Status::Ok();
    return FindSentenceOfBook(db_, bookRowId, done);
}

// Under the import lock no other run is between registering a file and storing
// its sentences. The cheap answers come first.
Status BookRows::IsIndexed(int64_t bookRowId, int sentenceCount, bool& indexed)
{
    indexed = true;
    if (sentenceCount == 0) // nothing to import: the registration is all there is
        return Status::Ok();
    if (const Status proven = IsProvenDone(bookRowId, indexed); !proven.ok() || indexed)
        return proven;
    bool interrupted = false;
    const Status asked = IsInterrupted(bookRowId, interrupted);
    indexed = !interrupted;
    return asked;
}

// Sentence and occurrence ids are 32-bit: a file whose ids would pass the
// largest is refused before anything of it is stored. Its occurrences are
// counted while they are written (OccurrenceLines).
Status BookRows::RoomFor(int sentenceCount) const
{
    if (nextSentenceId_ + sentenceCount - 1 > INT32_MAX)
        return Status::Failed(IdsRunOutText(QStringLiteral("предложений")));
    return Status::Ok();
}

Status BookRows::Register(
    const QString& path, const QString& title, int32_t size, int sentenceCount, FileRows& rows)
{
    {
        SqliteStatement insert(db_, kInsertBook);
        insert.BindText(":FN", path).BindText(":TT", title).BindInt(":FS", size);
        if (!insert.Run())
            return Failed(insert);
        rows.bookRowId = sqlite3_last_insert_rowid(db_.handle());
    }
    // Finalised at the end of the scope: the shell must find no open statement.
    SqliteStatement select(db_, kSelectBookKey);
    select.BindText(":NAME", QStringLiteral("books"));
    rows.bookId = select.Step() ? select.ColumnInt(0) : -1;
    if (!select.ok())
        return Failed(select);
    rows.firstSentenceId = nextSentenceId_;
    rows.sentenceCount = sentenceCount;
    rows.firstOccurrenceId = nextOccurrenceId_;
    return Status::Ok();
}

// Warnings and rejected lines never change the shell's exit status: count what arrived.
Status BookRows::CountArrived(const FileRows& rows, ArrivedRows& arrived)
{
    const Status sentences = CountRows(kCountSentences, rows, arrived.sentences);
    if (!sentences.ok())
        return sentences;
    return CountRows(kCountOccurrences, rows, arrived.occurrences);
}

Status BookRows::CountRows(const QString& sql, const FileRows& rows, int32_t& arrived)
{
    arrived = 0;
    if (rows.sentenceCount == 0)
        return Status::Ok();
    SqliteStatement statement(db_, sql);
    BindFileRows(statement, sql, rows);
    if (!statement.Step())
        return Failed(statement);
    arrived = statement.ColumnInt(0);
    return Status::Ok();
}

Status BookRows::Undo(const FileRows& rows)
{
    if (!db_.Exec(QStringLiteral("begin immediate")).ok())
        return Status::Failed(db_.lastError());
    // The occurrences first: their sentences tell whose they are.
    Status removed = DeleteRows(kDeleteOccurrences, rows);
    if (removed.ok())
        removed = DeleteRows(kDeleteSentences, rows);
    if (removed.ok())
        removed = DeleteBook(rows.bookRowId);
    if (removed.ok() && db_.Exec(QStringLiteral("commit")).ok())
        return Status::Ok();
    if (removed.ok())
        removed = Status::Failed(db_.lastError());
    db_.Exec(QStringLiteral("rollback")).IgnoreError(); // the failure above is what counts
    return removed;
}

Status BookRows::DeleteRows(const QString& sql, const FileRows& rows)
{
    if (rows.sentenceCount == 0)
        return Status::Ok();
    SqliteStatement statement(db_, sql);
    BindFileRows(statement, sql, rows);
    return statement.Run() ? Status::Ok() : Failed(statement);
}

Status BookRows::DeleteBook(int64_t bookRowId)
{
    SqliteStatement statement(db_, kDeleteBook);
    statement.BindInt64(":ID", bookRowId);
    return statement.Run() ? Status::Ok() : Failed(statement);
}

void BookRows::Stored(const FileRows& rows)
{
    nextSentenceId_ += rows.sentenceCount;
    nextOccurrenceId_ += rows.occurrenceCount;
}

QString IdsRunOutText(const QString& what)
{
    return QStringLiteral("база данных заполнена: номера %1 в ней дошли бы до предела %2. "
                          "Добавляйте тексты в новую базу данных")
        .arg(what, CountText(INT32_MAX));
}

QString ShortfallText(const FileRows& rows, const ArrivedRows& arrived)
{
    if (arrived.sentences == rows.sentenceCount && arrived.occurrences == rows.occurrenceCount)
        return {};
    return QStringLiteral("в базу попало предложений %1 из %2, слов %3 из %4")
        .arg(arrived.sentences)
        .arg(rows.sentenceCount)
        .arg(arrived.occurrences)
        .arg(rows.occurrenceCount);
}
