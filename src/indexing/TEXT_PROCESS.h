#pragma once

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
    int SentenceTotal = 0;
    int WordTotal = 0;
};

// The indexing job's user-interface steps. The job calls them on its own thread;
// a window implementation runs each on the UI thread and returns when done
// (Qt::BlockingQueuedConnection). Tests and the console use direct calls.
class IndexingSteps {
public:
    virtual ~IndexingSteps() = default;
    // Sets FileCount from the file list; SentenceTotal = WordTotal = 0.
    virtual void Start(IndexingShared& shared) = 0;
    // Reads the entry at FileIndex: CurrentFileName, CurrentFileSize (0 when the
    // size text is not a 32-bit number); shows the path and "Размер: ".
    virtual void File(IndexingShared& shared) = 0;
    // Shows the first 4000 characters of CurrentText.
    virtual void Text(IndexingShared& shared) = 0;
    // "Файл уже проиндексирован: " + path.
    virtual void Skip(IndexingShared& shared) = 0;
    // A failure message for the messages box ("Сообщения об ошибках").
    virtual void Message(IndexingShared& shared, const QString& text) = 0;
    // Progress after each entry, skipped or not.
    virtual void Progress(IndexingShared& shared) = 0;
    // After the loop. completed is false when a database error ended the run;
    // finalMessage is "Задание выполнено" or the text saying it did not complete.
    virtual void End(IndexingShared& shared, bool completed, const QString& finalMessage) = 0;
};

// Everything the job needs beside its steps. Constant while the job runs.
struct IndexingSetup {
    QString programDir; // sqlite3, sqlite-commands.dat and the import files
    QString targetDatabasePath; // TargetDatabasePath
    const WORDS_CHECKER* dictionary = nullptr;
    ReadTextFile* reader = nullptr; // a private reader is used when null
    int busyTimeoutMs = 5000; // how long a statement waits for a lock
};

// Indexes the listed files into the target database, one shell import per file.
// The stop request is requestInterruption(), checked before each file.
class TEXT_PROCESS : public QThread {
    Q_OBJECT
public:
    TEXT_PROCESS(
        IndexingSetup setup, IndexingSteps& steps, IndexingShared& shared, QObject* parent = nullptr);
    ~TEXT_PROCESS() override; // asks to stop and waits

    // After the run: false when a database error ended it.
    bool completed() const { return completed_; }
    // Files that failed (unreadable, import failed) during the run.
    int failedFiles() const { return failedFiles_; }

protected:
    void run() override;

private:
    IndexingSetup setup_;
    IndexingSteps& steps_;
    IndexingShared& shared_;
    bool completed_ = false;
    int failedFiles_ = 0;
};

// Texts shown by the job.
inline const char* const kTaskCompleted = "Задание выполнено";
// Start of the final message when a database error ended the run; the reason follows.
inline const char* const kTaskNotCompleted = "Задание не выполнено";

// The file step's size rule: the size text read as a decimal integer, 0 when
// it is not a number that fits 32 bits (a file of 2 GiB or more).
int32_t FileSizeFromText(const QString& sizeText);
