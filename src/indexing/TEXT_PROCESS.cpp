#include "indexing/TEXT_PROCESS.h"

#include "books/ReadBook.h"
#include "indexing/BookRows.h"
#include "indexing/ImportFiles.h"
#include "indexing/ImportLock.h"
#include "indexing/IndexingRules.h"
#include "indexing/TargetDatabase.h"
#include "indexing/WordIdCache.h"
#include "text/FilePaths.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// The occurrences of a file are made this many sentences at a time, so that
// the words looked at never need to be held for a whole large file.
constexpr qsizetype kSentenceBatch = 1 << 16;

// One run of the job: its connection and what it keeps between files. The
// steps of the run return Ok to go on, Failed when the database ends the run
// (the message is what the run tells), and Cancelled when a stop request
// ends it. A file that fails is told and counted (FileFailed), and the run
// goes on with the next: the steps that read and store one file fail with
// the file's reason, which their caller tells.
class IndexingRun {
public:
    IndexingRun(
        const IndexingSetup& setup, IndexingSteps& steps, IndexingShared& shared, const QThread& thread);

    // Runs the job to its end and says how it ended; a database error's
    // text alone is also in databaseError().
    Status Execute();
    int failedFiles() const { return failedFiles_; }
    const QString& databaseError() const { return databaseError_; }

private:
    Status Prepare();
    Status IndexFiles();
    Status Finished(const Status& loop);
    Status NotCompleted(const Status& database);
    Status Stopped() const;
    Status Completed() const;
    QString FailureSummary() const;

    void TakeEntry();
    Status IndexFile();
    Status ReadText();
    int SplitFileSentences();
    Status ImportUnderLock(int sentenceCount);
    Status ImportFile(int sentenceCount);
    Status StoreRows(FileRows& rows);
    Status WriteOccurrences(FileRows& rows);
    void ReportLeftOut();
    void FileFailed(const QString& text);
    QString NotIndexedText(const QString& reason) const;

    const IndexingSetup& setup_;
    IndexingSteps& steps_;
    IndexingShared& shared_;
    const QThread& thread_;
    ReadTextFile ownReader_;
    ReadTextFile& reader_;

    TargetDatabase target_;
    BookRows rows_;
    WordIdCache wordIds_;
    const ImportFiles files_;
    QString bookTitle_; // of the file at hand, as the books table keeps it
    QStringList sentences_;
    int failedFiles_ = 0;
    QStringList fileFailures_; // their messages, in run order
    QString databaseError_;
};

IndexingRun::IndexingRun(
    const IndexingSetup& setup, IndexingSteps& steps, IndexingShared& shared, const QThread& thread)
    : setup_(setup)
    , steps_(steps)
    , shared_(shared)
    , thread_(thread)
    , reader_(setup.reader ? *setup.reader : ownReader_)
    , target_(setup)
    , rows_(target_.db())
    , wordIds_(setup.dictionary, setup.dictionaryWordsOnly)
    , files_(setup)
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
    if (const Status ready = Prepare(); !ready.ok())
        return NotCompleted(ready);
    steps_.Start(shared_);
    return Finished(IndexFiles());
}

// The first free ids are read before the database is prepared: whether it
// records every word stored depends on whether it holds sentences.
Status IndexingRun::Prepare()
{
    if (const Status opened = target_.Open(); !opened.ok())
        return opened;
    if (const Status ids = rows_.ReadFirstIds(); !ids.ok())
        return target_.Failed(ids);
    return target_.Prepare(rows_.nextSentenceId() != 1);
}

// However the loop ends (done, stopped, a database error), Finished follows.
Status IndexingRun::IndexFiles()
{
    for (shared_.FileIndex = 0; shared_.FileIndex < shared_.FileCount; ++shared_.FileIndex) {
        if (thread_.isInterruptionRequested())
            return Status::Cancelled();
        TakeEntry();
        steps_.File(shared_);
        // A database error, or a stop request while another run imported:
        // then the file at hand was not begun.
        if (const Status file = IndexFile(); !file.ok())
            return file;
        steps_.Progress(shared_);
    }
    return Status::Ok();
}

// A database the job has filled is left searchable at speed: both covering
// indexes exist at the end, whatever ended the loop.
Status IndexingRun::Finished(const Status& loop)
{
    if (loop.failed()) { // after a database error the first reason is the one to tell
        target_.CompleteSearchIndexes().IgnoreError();
        return NotCompleted(loop);
    }
    const Status outcome = loop.cancelled() ? Stopped() : Completed();
    if (const Status made = target_.CompleteSearchIndexes(); !made.ok() && !outcome.failed())
        return NotCompleted(made);
    return outcome;
}

// The run ended on the database: what it says is told once more in the messages.
Status IndexingRun::NotCompleted(const Status& database)
{
    databaseError_ = database.message();
    return Status::Failed(QStringLiteral("%1: %2").arg(QString::fromUtf8(kTaskNotCompleted), databaseError_));
}

// The files before FileIndex are done, each indexed, skipped or reported.
Status IndexingRun::Stopped() const
{
    return Status::Cancelled(QStringLiteral("%1: обработано файлов %2 из %3")
                                 .arg(QString::fromUtf8(kTaskCancelled))
                                 .arg(shared_.FileIndex)
                                 .arg(shared_.FileCount));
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

// The entry at FileIndex becomes the file at hand.
void IndexingRun::TakeEntry()
{
    const IndexingFile& entry = setup_.files.at(shared_.FileIndex);
    shared_.CurrentFileName = entry.path;
    shared_.CurrentFileSize = ListedFileSize(entry.size);
}

Status IndexingRun::IndexFile()
{
    // Most files listed again are done, and are passed over without reading them.
    int64_t bookRowId = 0;
    bool done = false;
    Status asked = rows_.Find(shared_.CurrentFileName, shared_.CurrentFileSize, bookRowId);
    if (asked.ok())
        asked = rows_.IsProvenDone(bookRowId, done);
    if (!asked.ok())
        return target_.Failed(asked);
    if (done) {
        steps_.Skip(shared_);
        return Status::Ok();
    }
    if (const Status read = ReadText(); !read.ok()) {
        FileFailed(read.message());
        return Status::Ok();
    }
    steps_.Text(shared_);
    const int sentenceCount = SplitFileSentences();
    const bool blank = sentenceCount == 0 && shared_.CurrentText.trimmed().isEmpty();
    // The text step has shown it, and the sentences hold what is stored of it:
    // a large file's text need not stay beside them.
    shared_.CurrentText = QString();
    if (bookRowId != 0 && sentenceCount == 0) { // registered and complete: nothing to import
        steps_.Skip(shared_);
        return Status::Ok();
    }
    if (sentenceCount == 0) { // nothing to store, so nothing is registered either
        steps_.Message(shared_,
            QStringLiteral("Файл пропущен: %1 (%2)")
                .arg(shared_.CurrentFileName,
                    blank ? QStringLiteral("файл пуст") : QStringLiteral("в файле нет предложений")));
        return Status::Ok();
    }
    return ImportUnderLock(sentenceCount);
}

// CurrentText from the file at hand; fails with what to tell when it cannot be read.
Status IndexingRun::ReadText()
{
    const QString& path = shared_.CurrentFileName;
    if (path.isEmpty())
        return Status::Failed(QStringLiteral("Файл не прочитан: путь к файлу пуст"));
    // The last file's text and sentences go first: two large files never
    // need to be held at once.
    shared_.CurrentText.clear();
    sentences_.clear();
    Book book;
    if (const Status read = ReadBook(path, book); !read.ok())
        return read; // names the file and the reason
    reader_.encoding = book.format;
    reader_.replaced = book.replaced;
    shared_.CurrentEncoding = book.format;
    shared_.CurrentText = std::move(book.text);
    bookTitle_ = StoredTitle(book);
    if (book.replaced > 0)
        steps_.Message(shared_, ReplacedText(path, book.replaced));
    return Status::Ok();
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

// Another run may import into the same database or through the same import
// files: the registration, the import and its check or undo happen under the
// import lock, and the first free ids and the file's registration are read
// again under it.
Status IndexingRun::ImportUnderLock(int sentenceCount)
{
    ImportLock lock(files_.runDir());
    const auto outcome = lock.Acquire([this] { return thread_.isInterruptionRequested(); },
        [this] { steps_.Message(shared_, QString::fromUtf8(kWaitingForImport)); });
    if (outcome == ImportLock::Outcome::Stopped)
        return Status::Cancelled();
    if (outcome == ImportLock::Outcome::Failed) {
        FileFailed(NotIndexedText(lock.error()));
        return Status::Ok();
    }
    int64_t bookRowId = 0;
    bool indexed = false;
    Status asked = rows_.ReadFirstIds();
    if (asked.ok())
        asked = rows_.Find(shared_.CurrentFileName, shared_.CurrentFileSize, bookRowId);
    if (asked.ok() && bookRowId != 0)
        asked = rows_.IsIndexed(bookRowId, sentenceCount, indexed);
    if (!asked.ok())
        return target_.Failed(asked);
    if (indexed) { // by another run since the file was looked up
        steps_.Skip(shared_);
        return Status::Ok();
    }
    if (bookRowId != 0) { // the killed run's registration goes; the file is indexed anew
        if (const Status deleted = rows_.DeleteBook(bookRowId); !deleted.ok())
            return target_.Failed(deleted);
    }
    return ImportFile(sentenceCount);
}

// Registers the file and imports its rows through the shell. A failed import is
// undone entirely, so that a later run indexes the file again instead of
// skipping it as done; its ids are then free again.
Status IndexingRun::ImportFile(int sentenceCount)
{
    if (const Status room = rows_.RoomFor(sentenceCount); !room.ok()) {
        FileFailed(NotIndexedText(room.message()));
        return Status::Ok();
    }
    // A book's own title; plain text, and a book that names none, the file's name.
    const QString title
        = bookTitle_.isEmpty() ? NameWithoutExtension(FileNameOf(shared_.CurrentFileName)) : bookTitle_;
    FileRows rows;
    if (const Status registered
        = rows_.Register(shared_.CurrentFileName, title, shared_.CurrentFileSize, sentenceCount, rows);
        !registered.ok())
        return target_.Failed(registered);
    Status stored = StoreRows(rows);
    if (stored.ok()) {
        ArrivedRows arrived;
        if (const Status counted = rows_.CountArrived(rows, arrived); !counted.ok())
            return target_.Failed(counted);
        if (const QString shortfall = ShortfallText(rows, arrived); !shortfall.isEmpty())
            stored = Status::Failed(shortfall);
    }
    if (stored.ok()) {
        rows_.Stored(rows);
        shared_.SentenceTotal += rows.sentenceCount; // the counters tell what was stored
        shared_.WordTotal += rows.occurrenceCount;
        ReportLeftOut();
        return Status::Ok();
    }
    if (const Status undone = rows_.Undo(rows); !undone.ok())
        return target_.Failed(undone);
    FileFailed(NotIndexedText(stored.message()));
    return Status::Ok();
}

// The registered file's rows through the import files and the shell; fails
// with the reason the file is not indexed.
Status IndexingRun::StoreRows(FileRows& rows)
{
    Status step = wordIds_.RefreshUnknownWords(target_.db());
    if (step.ok())
        step = files_.WriteSentences(sentences_, rows.firstSentenceId, rows.bookId);
    if (step.ok())
        step = WriteOccurrences(rows);
    if (step.ok())
        step = wordIds_.StoreUnknownWords(target_.db());
    if (step.ok())
        step = files_.RunShell();
    return step;
}

// The occurrences of the words indexed, a batch of sentences at a time;
// rows gets their count.
Status IndexingRun::WriteOccurrences(FileRows& rows)
{
    OccurrenceLines out(files_, rows.firstOccurrenceId, rows.firstSentenceId);
    const int wordLimit = setup_.capped ? kWordWindow : INT_MAX;
    for (qsizetype first = 0; first < sentences_.size(); first += kSentenceBatch) {
        wordIds_.Collect(sentences_, first, std::min(sentences_.size(), first + kSentenceBatch), wordLimit,
            shared_.FileWordsPastWindow);
        auto word = wordIds_.windowWords().cbegin();
        for (const int32_t window : wordIds_.windowSizes()) {
            for (const auto end = word + window; word != end; ++word) {
                const WordIds& ids = wordIds_.Ids(*word);
                if (!ids.found)
                    continue;
                if (const Status added = out.Add(ids.id, ids.initformId); !added.ok())
                    return added;
            }
            out.EndSentence();
        }
    }
    rows.occurrenceCount = out.count();
    return out.Finish();
}

// Once the file's rows are stored: what the caps left out of it.
void IndexingRun::ReportLeftOut()
{
    shared_.LongSentenceTotal += shared_.FileLongSentences;
    shared_.WordsPastWindowTotal += shared_.FileWordsPastWindow;
    if (shared_.FileLongSentences > 0 || shared_.FileWordsPastWindow > 0)
        steps_.LeftOut(shared_);
}

void IndexingRun::FileFailed(const QString& text)
{
    ++failedFiles_;
    fileFailures_.append(text);
    steps_.Message(shared_, text);
}

QString IndexingRun::NotIndexedText(const QString& reason) const
{
    return QStringLiteral("Файл не проиндексирован: %1 (%2)").arg(shared_.CurrentFileName, reason);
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
