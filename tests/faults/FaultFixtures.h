#pragma once

#include "common/RecordingSteps.h"
#include "common/TestSupport.h"
#include "dictionary/WORDS_CHECKER.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The small dictionary every fault test indexes with.
void FillFixtureDictionary(WORDS_CHECKER& dictionary);

// Two sentences, three dictionary words ("мама", "мыла", "раму"), one search word "кот".
QByteArray SampleText(const QString& marker);

// Runs one indexing job over files to its end on its own thread.
void RunIndexing(const ProgramFolder& folder, const QString& database, const QList<IndexingFile>& files,
    RecordingSteps& steps, const WORDS_CHECKER& dictionary, int busyTimeoutMs = 5000);

// What a search of one database for one query line brought.
struct SearchOutcome {
    QStringList lines;
    QStringList failures;
    int fragments = 0;
};
SearchOutcome SearchDatabase(
    const QString& database, const QString& queryLine, const WORDS_CHECKER& dictionary);

// What a database must look like after any fault: it opens, passes the
// integrity check, every sentence belongs to a registered file and every
// occurrence to a stored sentence, and each registered file has all of its
// sentences. Returns the problems found (empty when sound).
QStringList DatabaseProblems(const QString& database);
// The number of sentences the indexing job makes of a file.
int ExpectedSentences(const QString& path);
// The sentences stored for the books rows of a path (-1 when it is not registered).
int StoredSentences(const QString& database, const QString& path);

// Peak resident memory of this process in KiB (VmHWM) and a reset of it.
qint64 PeakMemoryKiB();
qint64 CurrentMemoryKiB();
bool ResetPeakMemory();

// A size-limited tmpfs mounted for one test; isMounted() false (with reason())
// when this machine does not allow it.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& mountPoint, int sizeKiB);
    ~SmallFileSystem();
    bool isMounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    bool RemountReadOnly();
    QString path(const QString& name) const { return mountPoint_ + u'/' + name; }

private:
    QString mountPoint_;
    bool mounted_ = false;
    QString reason_;
};

// True when the permission bits stop this process (they do not stop root).
bool PermissionsApply(const QString& unreadableFile);
