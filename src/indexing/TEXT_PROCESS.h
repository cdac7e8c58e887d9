#pragma once

#include "common/Status.h"

#include <QList>
#include <QString>
#include <QThread>
#include <cstdint>

class WORDS_CHECKER;
class ReadTextFile;

// Values shared between the indexing job and its user-interface steps. Each is
// written by one side while the other waits in a step.
struct IndexingShared {
    int FileCount = 0;
    int FileIndex = 0;
    QString CurrentFileName;
    int32_t CurrentFileSize = 0;
    QString CurrentText;
    QString CurrentEncoding; // of the file at hand, as the reader recognised it
    int SentenceTotal = 0;
    int WordTotal = 0;
    // What the caps left out (see IndexingSetup::capped): sentences
    // longer than 300 characters, not stored, and words after the 30th of a
    // sentence, not indexed; of the file at hand and of the whole run.
    int FileLongSentences = 0;
    int FileWordsPastWindow = 0;
    int LongSentenceTotal = 0;
    int WordsPastWindowTotal = 0;
};

// The indexing job's user-interface steps. The job calls them on its own thread;
// a window implementation runs each on the UI thread and returns when done
// (Qt::BlockingQueuedConnection). Tests and the console use direct calls.
// The job sets the shared values before each step; the steps only show them.
class IndexingSteps {
public:
    virtual ~IndexingSteps() = default;
    // Before the first file: FileCount is set, SentenceTotal = WordTotal = 0.
    virtual void Start(IndexingShared&) { }
    // At the start of each file: CurrentFileName and CurrentFileSize hold the
    // entry at FileIndex; shows the path and "Размер: ".
    virtual void File(IndexingShared& shared) = 0;
    // Shows the first 4000 characters of CurrentText.
    virtual void Text(IndexingShared& shared) = 0;
    // "Файл уже проиндексирован: " + path.
    virtual void Skip(IndexingShared& shared) = 0;
    // A message for the messages box ("Сообщения об ошибках"): a failure, or
    // kWaitingForImport while another run imports.
    virtual void Message(IndexingShared& shared, const QString& text) = 0;
    // After a file whose sentences the caps cut (FileLongSentences or
    // FileWordsPastWindow above 0), before its progress step.
    virtual void LeftOut(IndexingShared&) { }
    // Progress after each entry, skipped or not.
    virtual void Progress(IndexingShared& shared) = 0;
    // After the loop, with the run's outcome (see TEXT_PROCESS::status()).
    virtual void End(IndexingShared& shared, const Status& status) = 0;
};

// One entry of the file list: a path and its size in bytes as it was listed.
struct IndexingFile {
    QString path;
    qint64 size = 0; // stored as ListedFileSize gives it
};

// Everything the job needs beside its steps. Constant while the job runs.
struct IndexingSetup {
    QString programDir; // the program's own files: sqlite-commands.dat, a copy of sqlite3
    // The import files, their lock and the shell's working folder; empty means
    // programDir (a build folder or a portable copy).
    QString runDir;
    // The sqlite3 shell; empty means the copy in programDir.
    QString shellPath;
    QString targetDatabasePath; // the sentence database the files go into
    const WORDS_CHECKER* dictionary = nullptr;
    ReadTextFile* reader = nullptr; // a private reader is used when null
    int busyTimeoutMs = 5000; // how long a statement waits for a lock
    QList<IndexingFile> files; // the files to index, in list order
    // Keep the old caps: leave out sentences over 300 characters and index
    // only the first 30 words of a sentence (both are counted and told).
    bool capped = false;
    // Index only the words the dictionary knows, as databases were built
    // before the others were stored in unknown_words.
    bool dictionaryWordsOnly = false;
};

// Indexes the listed files into the target database, one shell import per file.
// The stop request is requestInterruption(), checked before each file and while
// the job waits for another run's import.
class TEXT_PROCESS : public QThread {
    Q_OBJECT
public:
    TEXT_PROCESS(
        IndexingSetup setup, IndexingSteps& steps, IndexingShared& shared, QObject* parent = nullptr);
    ~TEXT_PROCESS() override; // asks to stop and waits

    // After the run: Ok ("Задание выполнено") when every listed file was
    // handled and at least one did not fail (the failed ones are counted in
    // the text); Failed ("Задание завершено с ошибками: " + what failed) when
    // a database error ended it or every file failed; Cancelled when a stop
    // request ended it before the last file. Whatever the outcome, a database
    // the run could write ends with both search indexes.
    const Status& status() const { return status_; }
    // Files that failed (unreadable, import failed) during the run.
    int failedFiles() const { return failedFiles_; }
    // The run ended on the database itself (not opened, refused, a statement
    // failed), as opposed to files that failed.
    bool databaseFailed() const { return databaseFailed_; }

protected:
    void run() override;

private:
    IndexingSetup setup_;
    IndexingSteps& steps_;
    IndexingShared& shared_;
    Status status_;
    int failedFiles_ = 0;
    bool databaseFailed_ = false;
};

// Texts shown by the job.
inline const char* const kTaskCompleted = "Задание выполнено";
// Start of the final message when the run stored nothing it was asked to: the
// database could not be used (the reason follows) or every file failed (what
// failed follows).
inline const char* const kTaskNotCompleted = "Задание завершено с ошибками";
// Start of the final message when a stop request ended the run early; what was done follows.
inline const char* const kTaskCancelled = "Задание прервано";
// Told once per file while another run (another window or strofalin-cli) imports
// through the same program folder; the job goes on when that import is done.
inline const char* const kWaitingForImport = "Ожидание: другой процесс индексирует файл…";

// The file step's size rule: the listed size as the database stores it, 0 when
// it does not fit 32 bits (a file of 2 GiB or more) or is negative.
int32_t ListedFileSize(qint64 size);

// Told for a file read as UTF-8 in which some byte sequences were not UTF-8.
QString ReplacedText(const QString& path, qsizetype replaced);

// What the caps left out, as the progress window and the console say it: of one
// file (with its path) or, with an empty path, of the whole run.
QString LeftOutText(int longSentences, int wordsPastWindow, const QString& path = {});
