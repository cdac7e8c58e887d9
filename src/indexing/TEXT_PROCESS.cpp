#include "indexing/TEXT_PROCESS.h"

#include "common/CountText.h"
#include "books/ReadBook.h"
#include "database/BuildStamp.h"
#include "database/Maintenance.h"
#include "database/ProgramDatabases.h"
#include "database/SqliteDatabase.h"
#include "database/SqliteReason.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/ImportLock.h"
#include "indexing/IndexedBooks.h"
#include "indexing/IndexingRules.h"
#include "indexing/RunRedirected.h"
#include "indexing/UnknownWords.h"
#include "text/FilePaths.h"
#include "text/LowerCase.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <utility>
#include <vector>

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
const QString kSelectAnySentence = QStringLiteral("select id from sequences limit 1");

// The occurrences of a file are made this many sentences at a time, so that
// the words looked at never need to be held for a whole large file.
constexpr qsizetype kSentenceBatch = 1 << 16;
// Distinct words the run remembers (numbers and unknown words among them);
// about 100 bytes each. Past this the cache starts again.
constexpr size_t kWordCacheLimit = 1 << 19;
constexpr int kShownErrorLength = 300;

#ifdef Q_OS_WIN
const QString kShellName = QStringLiteral("sqlite3.exe");
#else
const QString kShellName = QStringLiteral("sqlite3");
#endif

// Why a file is refused when the ids of what (sentences, occurrences) run out.
QString FullText(const QString& what)
{
    return QStringLiteral("база данных заполнена: номера %1 в ней дошли бы до предела %2. "
                          "Добавляйте тексты в новую базу данных")
        .arg(what, CountText(INT32_MAX));
}

void AppendNumber(QByteArray& out, int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// What Find said about one word; remembered for the run.
struct WordIds {
    int32_t id = 0;
    int32_t initformId = 0;
    bool found = false;
};

// Writes one import file (UTF-8 with a byte-order mark, CR LF) in pieces, so
// that a large text never needs the whole file in memory at once.
class ImportFileWriter {
public:
    explicit ImportFileWriter(const QString& path)
        : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail();
        buffer_.reserve(kChunk + 1024);
        buffer_.append("\xEF\xBB\xBF");
    }

    QByteArray& buffer() { return buffer_; }

    void EndLine()
    {
        buffer_.append("\r\n", 2);
        if (buffer_.size() >= kChunk)
            Flush();
    }

    // Writes what is left and closes the file; returns the failure or an empty text.
    QString Finish()
    {
        Flush();
        if (error_.isEmpty() && !file_.flush())
            Fail();
        file_.close();
        if (error_.isEmpty() && file_.error() != QFileDevice::NoError)
            Fail();
        return error_;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void Flush()
    {
        if (error_.isEmpty() && file_.write(buffer_) != buffer_.size())
            Fail();
        buffer_.clear();
    }
    void Fail()
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("не удалось записать %1: %2").arg(file_.fileName(), file_.errorString());
    }

    QFile file_;
    QByteArray buffer_;
    QString error_;
};

// The ids one file's rows take, for checking and undoing its import.
struct FileRows {
    int64_t bookRowId = 0;
    int32_t bookId = -1; // what its sentences carry
    int64_t firstSentenceId = 0;
    int32_t sentenceCount = 0;
    int64_t firstOccurrenceId = 0; // may be one past the largest id when the file has none
    int32_t occurrenceCount = 0;
};

// One run of the job: its connection, its statements and its private state.
class IndexingRun {
public:
    IndexingRun(
        const IndexingSetup& setup, IndexingSteps& steps, IndexingShared& shared, const QThread& thread);

    // Runs the job to its end and says how it ended; a database error's
    // reason alone is also in databaseError().
    Status Execute();
    int failedFiles() const { return failedFiles_; }
    const QString& databaseError() const { return databaseError_; }

private:
    void TakeEntry();
    Status IndexFiles();
    Status Stopped() const;
    Status NotCompleted() const;
    Status Completed() const;
    QString FailureSummary() const;
    bool RefuseProgramDatabase();
    bool CompleteSearchIndexes();
    bool Open();
    bool ReadFirstIds();
    bool ReadLargestId(const QString& sql, int64_t& nextId);
    bool CheckDictionaryVersion();
    bool RecordStoredWords();
    void LookUp(const QString& word, WordIds& ids);
    QString RefreshUnknownWords();
    QString StoreUnknownWords();
    Status Finished(Status status);
    int SplitFileSentences();
    int WordWindow(int words);
    void ReportLeftOut();
    bool IndexFile();
    bool ReadCleanText();
    bool ImportUnderLock(int sentenceCount);
    bool ImportFile(int sentenceCount);
    bool FindBook(int64_t& bookRowId);
    bool HasSentences(std::optional<int64_t> bookId, bool& has);
    bool IsProvenDone(int64_t bookRowId, bool& done);
    bool IsIndexed(int64_t bookRowId, int sentenceCount, bool& indexed);
    bool IsInterrupted(int64_t bookRowId, bool& interrupted);
    bool RegisterBook(FileRows& rows, int32_t& bookId);
    QString WriteSentenceLines(int32_t bookId) const;
    QString WriteOccurrenceLines(int32_t& occurrences);
    QString RefuseIdsPastLimit(int sentenceCount) const;
    void CollectWindows(qsizetype first, qsizetype end);
    void BoundWordCache();
    QString RunShell();
    bool CheckArrived(const FileRows& rows, QString& shortfall);
    bool CountRows(const QString& sql, const FileRows& rows, int32_t& arrived);
    bool RemoveRows(const FileRows& rows);
    bool DeleteRows(const QString& sql, const FileRows& rows, QString& error);
    bool DeleteBook(int64_t rowId, QString& error);
    bool DatabaseFailed(const QString& reason);
    void FileFailed(const QString& text);
    QString ProgramFile(const QString& name) const { return QDir(setup_.programDir).filePath(name); }
    QString RunDir() const { return setup_.runDir.isEmpty() ? setup_.programDir : setup_.runDir; }
    QString RunFile(const QString& name) const { return QDir(RunDir()).filePath(name); }

    const IndexingSetup& setup_;
    IndexingSteps& steps_;
    IndexingShared& shared_;
    const QThread& thread_;
    ReadTextFile ownReader_;
    ReadTextFile& reader_;

    SqliteDatabase db_;
    // 64 bits, so that the id after the largest a database can hold is seen, not wrapped.
    int64_t nextSentenceId_ = 1;
    int64_t nextOccurrenceId_ = 1;
    QString bookTitle_; // of the file at hand, as the books table keeps it
    QStringList sentences_;
    QStringList words_;
    // What Find said of each distinct word met in this run (at most
    // kWordCacheLimit of them).
    QHash<QString, int32_t> wordIndexes_;
    std::vector<WordIds> lookups_;
    UnknownWords unknownWords_; // the ids of the words the dictionary lacks
    // The words looked at in the batch of sentences at hand, sentence by sentence.
    std::vector<int32_t> windowWords_;
    std::vector<int32_t> windowSizes_;
    int failedFiles_ = 0;
    QStringList fileFailures_; // their messages, in run order
    bool stoppedWaiting_ = false; // a stop request came while another run imported
    QString databaseError_;
    bool indexesAtStart_ = false; // both search indexes were there when the run began
};

IndexingRun::IndexingRun(
    const IndexingSetup& setup, IndexingSteps& steps, IndexingShared& shared, const QThread& thread)
    : setup_(setup)
    , steps_(steps)
    , shared_(shared)
    , thread_(thread)
    , reader_(setup.reader ? *setup.reader : ownReader_)
{
}

Status IndexingRun::Execute()
{
    shared_.SentenceTotal = 0;
    shared_.WordTotal = 0;
    shared_.LongSentenceTotal = 0;
    shared_.WordsPastWindowTotal = 0;
    shared_.FileIndex = 0;
    shared_.FileCount = int(setup_.files.size()); // the end step tells how many were listed
    if (!RefuseProgramDatabase() || !Open() || !ReadFirstIds() || !CheckDictionaryVersion()
        || !RecordStoredWords() || !CompleteSearchIndexes())
        return NotCompleted();
    steps_.Start(shared_);
    return Finished(IndexFiles());
}

// However the loop ends (done, stopped, a database error), Finished follows.
Status IndexingRun::IndexFiles()
{
    for (shared_.FileIndex = 0; shared_.FileIndex < shared_.FileCount; ++shared_.FileIndex) {
        if (thread_.isInterruptionRequested())
            return Stopped();
        TakeEntry();
        steps_.File(shared_);
        if (!IndexFile())
            return NotCompleted();
        if (stoppedWaiting_)
            return Stopped(); // the file at hand was not begun
        steps_.Progress(shared_);
    }
    return Completed();
}

// The template and the dictionary beside the program are never written into,
// whoever starts the run (a window, the console, a test).
bool IndexingRun::RefuseProgramDatabase()
{
    databaseError_ = ProgramDatabaseWriteRefusal(setup_.targetDatabasePath, setup_.programDir);
    return databaseError_.isEmpty();
}

// A database with sentences but without its search indexes was left by a run
// that ended before building them (killed, or the power went): they are built
// before anything is added, so that it is searchable at speed whatever happens
// to this run.
bool IndexingRun::CompleteSearchIndexes()
{
    if (indexesAtStart_)
        return true;
    bool hasSentences = false;
    if (!HasSentences(std::nullopt, hasSentences))
        return false;
    if (!hasSentences)
        return true; // a new database gets them at the end, which costs far less
    if (const Status made = CreateSearchIndexes(db_); !made.ok())
        return DatabaseFailed(made.message());
    indexesAtStart_ = true;
    return true;
}

// A database holds the form ids of one dictionary version only: one built with
// another is refused, whatever is added would not be found together with what
// it holds. A database without a record gets one before its first file.
bool IndexingRun::CheckDictionaryVersion()
{
    const DictionaryVersion version = setup_.dictionary ? setup_.dictionary->dictionaryVersion : DictionaryVersion();
    BuildStamp stamp;
    if (const Status read = ReadBuildStamp(db_, stamp); !read.ok())
        return DatabaseFailed(read.message());
    const QString mismatch = DictionaryMismatch(setup_.targetDatabasePath, stamp, version);
    if (!mismatch.isEmpty()) {
        databaseError_ = mismatch + QStringLiteral(" Тексты в неё не добавлены. ")
            + QString::fromUtf8(kIndexAgainAdvice);
        return false;
    }
    if (const Status indexes = HasSearchIndexes(db_, indexesAtStart_); !indexes.ok())
        return DatabaseFailed(indexes.message());
    if (stamp.hasTable)
        return true;
    const Status written = WriteBuildStamp(db_, version);
    return written.ok() || DatabaseFailed(written.message());
}

// A database the job has filled is left searchable at speed: both covering
// indexes exist at the end. Indexes found at the start were kept up to date by
// every import (adding a small file to a large database stays quick); missing
// ones are built once here, which for a new database costs far less than
// keeping them during its imports.
Status IndexingRun::Finished(Status status)
{
    if (indexesAtStart_)
        return status;
    if (const Status made = CreateSearchIndexes(db_); !made.ok() && !status.failed()) {
        DatabaseFailed(made.message());
        return NotCompleted();
    } // after a database error the first reason is the one to tell
    return status;
}

// Every listed file handled: each indexed, skipped or reported. A run whose
// every file failed stored nothing and says so.
Status IndexingRun::Completed() const
{
    if (failedFiles_ == 0)
        return Status::Ok(QString::fromUtf8(kTaskCompleted));
    if (failedFiles_ < shared_.FileCount)
        return Status::Ok(
            QStringLiteral("%1, но не проиндексировано файлов: %2 из %3 (причины — в сообщениях)")
                .arg(QString::fromUtf8(kTaskCompleted))
                .arg(failedFiles_)
                .arg(shared_.FileCount));
    return Status::Failed(QStringLiteral("%1: не проиндексирован ни один файл из %2.\n%3")
                              .arg(QString::fromUtf8(kTaskNotCompleted))
                              .arg(shared_.FileCount)
                              .arg(FailureSummary()));
}

// The first few file failures, one a line; the messages box holds them all.
QString IndexingRun::FailureSummary() const
{
    constexpr qsizetype kShownFailures = 3;
    QStringList lines = fileFailures_.mid(0, kShownFailures);
    if (fileFailures_.size() > kShownFailures)
        lines << QStringLiteral("… и ещё %1").arg(fileFailures_.size() - kShownFailures);
    return lines.join(u'\n');
}

// The sentences of CurrentText, counting those the length cap left out.
int IndexingRun::SplitFileSentences()
{
    shared_.FileLongSentences = 0;
    shared_.FileWordsPastWindow = 0;
    if (!setup_.capped)
        return SplitSentences(shared_.CurrentText, sentences_, INT_MAX);
    return SplitSentences(shared_.CurrentText, sentences_, kMaxSentenceLength, &shared_.FileLongSentences);
}

// How many of a sentence's words are looked up; counts the rest.
int IndexingRun::WordWindow(int words)
{
    if (!setup_.capped || words <= kWordWindow)
        return words;
    shared_.FileWordsPastWindow += words - kWordWindow;
    return kWordWindow;
}

// Once the file's rows are stored: what the caps left out of it.
void IndexingRun::ReportLeftOut()
{
    shared_.LongSentenceTotal += shared_.FileLongSentences;
    shared_.WordsPastWindowTotal += shared_.FileWordsPastWindow;
    if (shared_.FileLongSentences > 0 || shared_.FileWordsPastWindow > 0)
        steps_.LeftOut(shared_);
}

// The entry at FileIndex becomes the file at hand.
void IndexingRun::TakeEntry()
{
    const IndexingFile& entry = setup_.files.at(shared_.FileIndex);
    shared_.CurrentFileName = entry.path;
    shared_.CurrentFileSize = ListedFileSize(entry.size);
}

// The files before FileIndex are done, each indexed, skipped or reported.
Status IndexingRun::Stopped() const
{
    return Status::Cancelled(QStringLiteral("%1: обработано файлов %2 из %3")
                                 .arg(QString::fromUtf8(kTaskCancelled))
                                 .arg(shared_.FileIndex)
                                 .arg(shared_.FileCount));
}

Status IndexingRun::NotCompleted() const
{
    return Status::Failed(QStringLiteral("%1: %2").arg(QString::fromUtf8(kTaskNotCompleted), databaseError_));
}

bool IndexingRun::Open()
{
    if (!db_.Open(setup_.targetDatabasePath).ok())
        return DatabaseFailed(db_.lastError());
    db_.SetBusyTimeout(setup_.busyTimeoutMs);
    return true;
}

bool IndexingRun::ReadFirstIds()
{
    return ReadLargestId(QStringLiteral("select max(id) from sequences"), nextSentenceId_)
        && ReadLargestId(QStringLiteral("select max(id) from words"), nextOccurrenceId_);
}

bool IndexingRun::ReadLargestId(const QString& sql, int64_t& nextId)
{
    SqliteStatement statement(db_, sql);
    if (!statement.Step())
        return DatabaseFailed(statement.error());
    nextId = statement.ColumnIsNull(0) ? 1 : statement.ColumnInt64(0) + 1;
    return true;
}

// The books row of the file at hand (same path and size), or 0.
bool IndexingRun::FindBook(int64_t& bookRowId)
{
    SqliteStatement statement(db_, kSelectBook);
    statement.BindText(":FN", shared_.CurrentFileName).BindInt(":FS", shared_.CurrentFileSize);
    bookRowId = statement.Step() ? statement.ColumnInt64(0) : 0;
    if (!statement.ok())
        return DatabaseFailed(statement.error());
    return true;
}

// Whether the book (any book when none is given) has a stored sentence.
bool IndexingRun::HasSentences(std::optional<int64_t> bookId, bool& has)
{
    SqliteStatement statement(db_, bookId ? kSelectBookSentence : kSelectAnySentence);
    if (bookId)
        statement.BindInt64(":ID", *bookId);
    has = statement.Step();
    if (!statement.ok())
        return DatabaseFailed(statement.error());
    return true;
}

// A file is registered before the shell imports its rows, and the shell imports
// them in one transaction. A registered file without any sentence therefore
// belongs to a run that was killed before its import committed, unless its text
// simply holds no sentence (checked by the caller). Databases whose sentences
// carry the book id -1 cannot tell, so their registered files count as done.
// Both questions read the whole sentence table, so they are asked only when
// IsProvenDone found no sentence of the book.
bool IndexingRun::IsInterrupted(int64_t bookRowId, bool& interrupted)
{
    bool has = false;
    if (!HasSentences(bookRowId, has))
        return false;
    if (!has && !HasSentences(-1, has))
        return false;
    interrupted = !has;
    return true;
}

// A registered book with a stored sentence is done, and nearly every registered
// book has one: this answers without reading the whole table (see
// FindSentenceOfBook). False only on a database error.
bool IndexingRun::IsProvenDone(int64_t bookRowId, bool& done)
{
    done = false;
    if (bookRowId == 0)
        return true;
    QString error;
    if (!FindSentenceOfBook(db_, bookRowId, done, error))
        return DatabaseFailed(error);
    return true;
}

// Whether the registered book of a file with sentenceCount sentences is done,
// asked under the import lock, where no other run is between registering a
// file and storing its sentences. The cheap answers come first.
bool IndexingRun::IsIndexed(int64_t bookRowId, int sentenceCount, bool& indexed)
{
    indexed = true;
    if (sentenceCount == 0) // nothing to import: the registration is all there is
        return true;
    bool interrupted = false;
    if (!IsProvenDone(bookRowId, indexed) || (!indexed && !IsInterrupted(bookRowId, interrupted)))
        return false;
    indexed = indexed || !interrupted;
    return true;
}

// Returns false only on a database error; a file that fails is reported and passed over.
bool IndexingRun::IndexFile()
{
    // Most files listed again are done, and are passed over without reading them.
    int64_t bookRowId = 0;
    bool done = false;
    if (!FindBook(bookRowId) || !IsProvenDone(bookRowId, done))
        return false;
    if (done) {
        steps_.Skip(shared_);
        return true;
    }
    if (!ReadCleanText())
        return true;
    steps_.Text(shared_);
    const int sentenceCount = SplitFileSentences();
    const bool blank = sentenceCount == 0 && shared_.CurrentText.trimmed().isEmpty();
    // The text step has shown it, and the sentences hold what is stored of it:
    // a large file's text need not stay beside them.
    shared_.CurrentText = QString();
    if (bookRowId != 0 && sentenceCount == 0) { // registered and complete: nothing to import
        steps_.Skip(shared_);
        return true;
    }
    if (sentenceCount == 0) { // nothing to store, so nothing is registered either
        steps_.Message(shared_,
            QStringLiteral("Файл пропущен: %1 (%2)")
                .arg(shared_.CurrentFileName,
                    blank ? QStringLiteral("файл пуст") : QStringLiteral("в файле нет предложений")));
        return true;
    }
    return ImportUnderLock(sentenceCount);
}

// Another run may import into the same database or through the same import
// files: the registration, the import and its check or undo happen under the
// import lock, and the first free ids and the file's registration are read
// again under it.
bool IndexingRun::ImportUnderLock(int sentenceCount)
{
    ImportLock lock(RunDir());
    const auto outcome = lock.Acquire([this] { return thread_.isInterruptionRequested(); },
        [this] { steps_.Message(shared_, QString::fromUtf8(kWaitingForImport)); });
    if (outcome == ImportLock::Outcome::Stopped) {
        stoppedWaiting_ = true;
        return true;
    }
    if (outcome == ImportLock::Outcome::Failed) {
        FileFailed(
            QStringLiteral("Файл не проиндексирован: %1 (%2)").arg(shared_.CurrentFileName, lock.error()));
        return true;
    }
    int64_t bookRowId = 0;
    bool indexed = false;
    if (!ReadFirstIds() || !FindBook(bookRowId)
        || (bookRowId != 0 && !IsIndexed(bookRowId, sentenceCount, indexed)))
        return false;
    if (indexed) { // by another run since the file was looked up
        steps_.Skip(shared_);
        return true;
    }
    if (bookRowId != 0) { // the killed run's registration goes; the file is indexed anew
        QString error;
        if (!DeleteBook(bookRowId, error))
            return DatabaseFailed(error);
    }
    return ImportFile(sentenceCount);
}

// CurrentText from the file at hand; false (reported) when it cannot be read.
bool IndexingRun::ReadCleanText()
{
    const QString& path = shared_.CurrentFileName;
    if (path.isEmpty()) {
        FileFailed(QStringLiteral("Файл не прочитан: путь к файлу пуст"));
        return false;
    }
    // The last file's text and sentences go first: two large files never
    // need to be held at once.
    shared_.CurrentText.clear();
    sentences_.clear();
    Book book;
    if (const Status read = ReadBook(path, book); !read.ok()) { // names the file and the reason
        FileFailed(read.message());
        return false;
    }
    reader_.encoding = book.format;
    reader_.replaced = book.replaced;
    shared_.CurrentEncoding = book.format;
    shared_.CurrentText = std::move(book.text);
    bookTitle_ = StoredTitle(book);
    if (book.replaced > 0)
        steps_.Message(shared_, ReplacedText(path, book.replaced));
    return true;
}

// Registers the file and imports its rows through the shell. A failed import is
// undone entirely, so that a later run indexes the file again instead of
// skipping it as done; its ids are then free again.
bool IndexingRun::ImportFile(int sentenceCount)
{
    if (const QString full = RefuseIdsPastLimit(sentenceCount); !full.isEmpty()) {
        FileFailed(QStringLiteral("Файл не проиндексирован: %1 (%2)").arg(shared_.CurrentFileName, full));
        return true;
    }
    FileRows rows;
    int32_t bookId = -1;
    if (!RegisterBook(rows, bookId))
        return false;
    rows.bookId = bookId;
    rows.firstSentenceId = nextSentenceId_;
    rows.sentenceCount = sentenceCount;
    rows.firstOccurrenceId = nextOccurrenceId_;

    QString failure = RefreshUnknownWords();
    if (failure.isEmpty())
        failure = WriteSentenceLines(bookId);
    if (failure.isEmpty())
        failure = WriteOccurrenceLines(rows.occurrenceCount);
    if (failure.isEmpty())
        failure = StoreUnknownWords();
    if (failure.isEmpty())
        failure = RunShell();
    if (failure.isEmpty() && !CheckArrived(rows, failure))
        return false;
    if (failure.isEmpty()) {
        nextSentenceId_ += rows.sentenceCount;
        nextOccurrenceId_ += rows.occurrenceCount;
        shared_.SentenceTotal += rows.sentenceCount; // the counters tell what was stored
        shared_.WordTotal += rows.occurrenceCount;
        ReportLeftOut();
        return true;
    }
    if (!RemoveRows(rows))
        return false;
    FileFailed(QStringLiteral("Файл не проиндексирован: %1 (%2)").arg(shared_.CurrentFileName, failure));
    return true;
}

bool IndexingRun::RegisterBook(FileRows& rows, int32_t& bookId)
{
    // A book's own title; plain text, and a book that names none, the file's name.
    const QString title
        = bookTitle_.isEmpty() ? NameWithoutExtension(FileNameOf(shared_.CurrentFileName)) : bookTitle_;
    {
        SqliteStatement insert(db_, kInsertBook);
        insert.BindText(":FN", shared_.CurrentFileName)
            .BindText(":TT", title)
            .BindInt(":FS", shared_.CurrentFileSize);
        if (!insert.Run())
            return DatabaseFailed(insert.error());
        rows.bookRowId = sqlite3_last_insert_rowid(db_.handle());
    }
    // Finalised at the end of the scope: the shell must find no open statement.
    SqliteStatement select(db_, kSelectBookKey);
    select.BindText(":NAME", QStringLiteral("books"));
    bookId = select.Step() ? select.ColumnInt(0) : -1;
    if (!select.ok())
        return DatabaseFailed(select.error());
    return true;
}

QString IndexingRun::WriteSentenceLines(int32_t bookId) const
{
    ImportFileWriter out(RunFile(QStringLiteral("sequences.in")));
    int64_t id = nextSentenceId_;
    for (const QString& sentence : sentences_) {
        QByteArray& line = out.buffer();
        AppendNumber(line, id++);
        line.append('|');
        line.append(sentence.toUtf8());
        line.append('|');
        AppendNumber(line, bookId);
        out.EndLine();
    }
    return out.Finish();
}

QString IndexingRun::WriteOccurrenceLines(int32_t& occurrences)
{
    ImportFileWriter out(RunFile(QStringLiteral("words.in")));
    int64_t occurrenceId = nextOccurrenceId_;
    int64_t sentenceId = nextSentenceId_;
    for (qsizetype first = 0; first < sentences_.size(); first += kSentenceBatch) {
        CollectWindows(first, std::min(sentences_.size(), first + kSentenceBatch));
        auto word = windowWords_.cbegin();
        for (const int32_t window : windowSizes_) {
            for (const auto end = word + window; word != end; ++word) {
                const WordIds& ids = lookups_[size_t(*word)];
                if (!ids.found)
                    continue;
                if (occurrenceId > INT32_MAX) // the file is refused; what was written is never imported
                    return FullText(QStringLiteral("словоупотреблений"));
                QByteArray& line = out.buffer();
                AppendNumber(line, occurrenceId++);
                line.append('|');
                AppendNumber(line, ids.id);
                line.append('|');
                AppendNumber(line, ids.initformId);
                line.append('|');
                AppendNumber(line, sentenceId);
                out.EndLine();
            }
            ++sentenceId;
        }
    }
    occurrences = int32_t(occurrenceId - nextOccurrenceId_);
    return out.Finish();
}

// Sentence and occurrence ids are 32-bit: a file whose ids would pass the
// largest is refused before anything of it is stored. Its occurrences are
// counted while they are written (WriteOccurrenceLines).
QString IndexingRun::RefuseIdsPastLimit(int sentenceCount) const
{
    if (nextSentenceId_ + sentenceCount - 1 > INT32_MAX)
        return FullText(QStringLiteral("предложений"));
    return {};
}

// Forgets every remembered word once there are too many. Find answers the
// same each time, so forgetting costs lookups, never a different result.
void IndexingRun::BoundWordCache()
{
    if (lookups_.size() < kWordCacheLimit)
        return;
    wordIndexes_.clear();
    lookups_.clear();
}

// The first 30 words of each sentence in [first, end), as indexes into lookups_.
// A text repeats its words, so each distinct word is searched once per run;
// the new ones are searched in sorted order, where neighbouring keys share
// most of their search path and the dictionary's probes stay in the cache
// (several times faster than text order). Find gives the same answers in any order.
void IndexingRun::CollectWindows(qsizetype first, qsizetype end)
{
    BoundWordCache();
    windowWords_.clear();
    windowSizes_.clear();
    std::vector<std::pair<QString, int32_t>> unseen;
    for (qsizetype s = first; s < end; ++s) {
        SplitWords(LowerCase(sentences_.at(s)), words_, kMaxWordLength);
        const int window = WordWindow(int(words_.size()));
        for (int i = 0; i < window; ++i) {
            auto known = wordIndexes_.constFind(words_[i]);
            if (known == wordIndexes_.cend()) {
                const auto index = int32_t(lookups_.size());
                lookups_.emplace_back();
                known = wordIndexes_.insert(words_[i], index);
                unseen.emplace_back(words_[i], index);
            }
            windowWords_.push_back(*known);
        }
        windowSizes_.push_back(window);
    }
    std::sort(unseen.begin(), unseen.end());
    for (const auto& [word, index] : unseen)
        LookUp(word, lookups_[size_t(index)]);
}

// A word the dictionary lacks is stored under its id in unknown_words, unless
// the run indexes dictionary words only.
void IndexingRun::LookUp(const QString& word, WordIds& ids)
{
    ids.found = setup_.dictionary && setup_.dictionary->Find(word, ids.id, ids.initformId);
    if (ids.found || setup_.dictionaryWordsOnly)
        return;
    ids.id = ids.initformId = unknownWords_.IdOf(word);
    ids.found = true;
}

// Under the import lock, before the file's words are looked up: the words
// other runs stored since. Returns the failure (the file is undone), or an empty text.
QString IndexingRun::RefreshUnknownWords()
{
    if (setup_.dictionaryWordsOnly)
        return {};
    const Status read = unknownWords_.Refresh(db_);
    return read.ok() ? QString() : ExplainSqliteReason(read.message());
}

// The file's new words outside the dictionary, stored before the shell runs.
// When they cannot be (a full disk), the ids handed out were never stored:
// the run forgets them and every word it remembers, and the file is undone.
QString IndexingRun::StoreUnknownWords()
{
    const Status stored = unknownWords_.StoreNew(db_);
    if (stored.ok())
        return {};
    wordIndexes_.clear();
    lookups_.clear();
    return ExplainSqliteReason(stored.message());
}

// Whether every word of the sentences is stored, for the search to tell an
// older database: a run of dictionary words only says no; a run that stores
// every word says yes when the database was empty or already said yes.
bool IndexingRun::RecordStoredWords()
{
    BuildStamp stamp;
    if (const Status read = ReadBuildStamp(db_, stamp); !read.ok())
        return DatabaseFailed(read.message());
    const bool every = !setup_.dictionaryWordsOnly;
    if (every == stamp.everyWord || (every && nextSentenceId_ != 1))
        return true;
    const Status written = WriteStoredWords(db_, every);
    return written.ok() || DatabaseFailed(written.message());
}

// Returns the failure, or an empty text when the file was written whole.
// Runs the shell over the two import files; returns the failure or an empty text.
QString IndexingRun::RunShell()
{
    const QString program = setup_.shellPath.isEmpty() ? ProgramFile(kShellName) : setup_.shellPath;
    // An absolute path never starts with "-", so the shell cannot take it for an option.
    const QString database = QFileInfo(setup_.targetDatabasePath).absoluteFilePath();
    const QString errorFile = RunFile(QStringLiteral("temp.out"));
    const RunOutcome outcome = RunRedirected(program, { database }, RunDir(),
        ProgramFile(QStringLiteral("sqlite-commands.dat")), errorFile, RunFile(QStringLiteral("temp.err")));
    if (!outcome.started)
        return QStringLiteral("не удалось запустить %1: %2").arg(program, outcome.error);
    if (outcome.crashed)
        return QStringLiteral("%1 завершилась аварийно: %2").arg(program, outcome.error);
    QFile errors(errorFile);
    QString errorText;
    if (errors.open(QIODevice::ReadOnly))
        errorText = QString::fromUtf8(errors.read(kShownErrorLength)).trimmed();
    if (!errorText.isEmpty())
        return QStringLiteral("ошибка sqlite3: %1")
            .arg(errorText.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (outcome.exitCode != 0)
        return QStringLiteral("sqlite3 завершилась с кодом %1").arg(outcome.exitCode);
    return {};
}

// Warnings and rejected lines never change the shell's exit status: count what arrived.
bool IndexingRun::CheckArrived(const FileRows& rows, QString& shortfall)
{
    int32_t sentences = 0;
    int32_t occurrences = 0;
    if (!CountRows(kCountSentences, rows, sentences) || !CountRows(kCountOccurrences, rows, occurrences))
        return false;
    if (sentences != rows.sentenceCount || occurrences != rows.occurrenceCount)
        shortfall = QStringLiteral("в базу попало предложений %1 из %2, слов %3 из %4")
                        .arg(sentences)
                        .arg(rows.sentenceCount)
                        .arg(occurrences)
                        .arg(rows.occurrenceCount);
    return true;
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

bool IndexingRun::CountRows(const QString& sql, const FileRows& rows, int32_t& arrived)
{
    arrived = 0;
    if (rows.sentenceCount == 0)
        return true;
    SqliteStatement statement(db_, sql);
    BindFileRows(statement, sql, rows);
    if (!statement.Step())
        return DatabaseFailed(statement.error());
    arrived = statement.ColumnInt(0);
    return true;
}

bool IndexingRun::RemoveRows(const FileRows& rows)
{
    if (!db_.Exec(QStringLiteral("begin immediate")).ok())
        return DatabaseFailed(db_.lastError());
    QString error;
    // The occurrences first: their sentences tell whose they are.
    const bool removed = DeleteRows(kDeleteOccurrences, rows, error)
        && DeleteRows(kDeleteSentences, rows, error) && DeleteBook(rows.bookRowId, error);
    if (removed && db_.Exec(QStringLiteral("commit")).ok())
        return true;
    if (removed)
        error = db_.lastError();
    db_.Exec(QStringLiteral("rollback")).IgnoreError(); // the failure above is what counts
    return DatabaseFailed(error);
}

bool IndexingRun::DeleteRows(const QString& sql, const FileRows& rows, QString& error)
{
    if (rows.sentenceCount == 0)
        return true;
    SqliteStatement statement(db_, sql);
    BindFileRows(statement, sql, rows);
    if (statement.Run())
        return true;
    error = statement.error();
    return false;
}

bool IndexingRun::DeleteBook(int64_t rowId, QString& error)
{
    SqliteStatement statement(db_, kDeleteBook);
    statement.BindInt64(":ID", rowId);
    if (statement.Run())
        return true;
    error = statement.error();
    return false;
}

bool IndexingRun::DatabaseFailed(const QString& reason)
{
    databaseError_ = QStringLiteral("ошибка базы данных %1: %2")
                         .arg(setup_.targetDatabasePath, ExplainSqliteReason(reason));
    return false;
}

void IndexingRun::FileFailed(const QString& text)
{
    ++failedFiles_;
    fileFailures_.append(text);
    steps_.Message(shared_, text);
}

} // namespace

int32_t ListedFileSize(qint64 size)
{
    return size >= 0 && size <= std::numeric_limits<int32_t>::max() ? int32_t(size) : 0;
}

QString ReplacedText(const QString& path, qsizetype replaced)
{
    return QStringLiteral("Файл %1: не UTF-8 в %2 местах, они заменены знаком «\uFFFD»")
        .arg(path)
        .arg(replaced);
}

QString LeftOutText(int longSentences, int wordsPastWindow, const QString& path)
{
    const QString counts = QStringLiteral("не сохранено предложений длиннее %1 символов: %2, "
                                          "не проиндексировано слов после %3-го в предложении: %4")
                               .arg(kMaxSentenceLength)
                               .arg(longSentences)
                               .arg(kWordWindow)
                               .arg(wordsPastWindow);
    if (path.isEmpty())
        return QStringLiteral("Всего ") + counts;
    return QStringLiteral("Файл %1: %2").arg(path, counts);
}

TEXT_PROCESS::TEXT_PROCESS(IndexingSetup setup, IndexingSteps& steps, IndexingShared& shared, QObject* parent)
    : QThread(parent)
    , setup_(std::move(setup))
    , steps_(steps)
    , shared_(shared)
{
}

TEXT_PROCESS::~TEXT_PROCESS()
{
    requestInterruption();
    wait();
}

void TEXT_PROCESS::run()
{
    failedFiles_ = 0;
    databaseFailed_ = false;
    QString databaseError;
    {
        IndexingRun job(setup_, steps_, shared_, *this);
        status_ = job.Execute();
        failedFiles_ = job.failedFiles();
        databaseError = job.databaseError();
        databaseFailed_ = !databaseError.isEmpty();
    } // the connection is closed before the window hears of the end
    if (!databaseError.isEmpty())
        steps_.Message(shared_, databaseError);
    steps_.End(shared_, status_);
}
