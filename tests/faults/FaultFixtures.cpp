/*
 * Gives the fault tests their inputs, runs one indexing or search job to its end, and inspects
 * what is left in the database. The job helpers start a thread and wait for it, so results can be
 * read as soon as they return. The database checks compare stored rows with each other and with a
 * fresh split of the source files still on disk. Other helpers read this process's memory figures
 * from /proc and mount a small tmpfs, which needs root and otherwise leaves a reason for the test
 * to show.
 */
#include "FaultFixtures.h"

#include "search/DO_SEARCH.h"
#include "search/WORDS_EXCLUDER.h"
#include "text/ReadTextFile.h"
#include "text/Segmentation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <unistd.h>

void FillFixtureDictionary(WORDS_CHECKER& dictionary)
{
    struct Form {
        const char* word;
        int32_t id;
        int32_t initformId;
    };
    const Form forms[] = { { "кот", 10, 10 }, { "кота", 11, 10 }, { "мама", 1, 1 }, { "маму", 2, 1 },
        { "мыла", 3, 3 }, { "раму", 4, 5 }, { "рама", 5, 5 } };
    QList<QString> words;
    int32_t units = 0;
    for (const Form& form : forms)
        units += int32_t(QString::fromUtf8(form.word).size()) + 1;
    // Room is reserved before the first Add: the seven forms, and each word's UTF-16 length plus
    // one, 34 units in all.
    dictionary.Allocate(int32_t(std::size(forms)), units);
    QList<Form> sorted(std::begin(forms), std::end(forms));
    // Forms go in by ascending UTF-16 code unit, not in table order, so "рама" (id 5) is added
    // before "раму" (id 4).
    std::sort(sorted.begin(), sorted.end(),
        [](const Form& a, const Form& b) { return QString::fromUtf8(a.word) < QString::fromUtf8(b.word); });
    for (const Form& form : sorted)
        dictionary.Add(form.id, QString::fromUtf8(form.word), form.initformId);
    dictionary.SetReady();
}

QByteArray SampleText(const QString& marker)
{
    // With the mark, so that a long Latin marker cannot tip the UTF-8 share test.
    return "\xEF\xBB\xBF" + QStringLiteral("Мама мыла раму %1.\r\nКот спит!\r\n").arg(marker).toUtf8();
}

void RunIndexing(const ProgramFolder& folder, const QString& database, const QList<IndexingFile>& files,
    RecordingSteps& steps, const WORDS_CHECKER& dictionary, int busyTimeoutMs)
{
    IndexingShared shared;
    IndexingSetup setup;
    setup.programDir = folder.dir();
    setup.targetDatabasePath = database;
    setup.dictionary = &dictionary;
    setup.busyTimeoutMs = busyTimeoutMs;
    setup.files = files;
    TEXT_PROCESS job(setup, steps, shared);
    job.start();
    // The job works with objects on this stack, so the function must not return before the thread
    // has ended.
    job.wait();
}

namespace {

class RecordingSearchSteps : public SearchSteps {
public:
    void ReportFailure(const QString& message) override { outcome.failures << message; }
    // Without the chop, "a\nb\n" would split into three entries, the last one empty.
    void Append(const QList<SearchFragment>& fragments) override
    {
        QString text = ResultText(fragments);
        text.chop(1); // the last line's end
        outcome.lines << text.split(u'\n');
    }
    void Finish(int32_t fragments, int32_t) override { outcome.fragments = fragments; }

    SearchOutcome outcome;
};

} // namespace

SearchOutcome SearchDatabase(
    const QString& database, const QString& queryLine, const WORDS_CHECKER& dictionary)
{
    static WORDS_EXCLUDER excluder; // large; one is enough for all tests
    SearchRequest request;
    request.databases = { database };
    request.query_lines = { queryLine };
    request.options = { 0, 0, 100, false };
    SearchShared shared;
    RecordingSearchSteps steps;
    DO_SEARCH job(std::move(request), shared, dictionary, excluder, steps);
    job.start();
    job.wait();
    return steps.outcome;
}

// Counts by running the file through the text stages again, not by asking the database. The tag
// marks and both limits must agree with what the indexing job uses, or DatabaseProblems would
// report sound files.
int ExpectedSentences(const QString& path)
{
    ReadTextFile reader;
    QString error;
    const QString text = reader.Read(path, &error);
    QStringList sentences;
    return SplitSentences(JoinLines(StripTags(text, QStringLiteral("<"), QStringLiteral(">"), 1000)),
        sentences, kMaxSentenceLength);
}

int StoredSentences(const QString& database, const QString& path)
{
    // Doubling the quote keeps a path such as it's.txt inside the SQL literal.
    const QString quoted = QString(path).replace(u'\'', QStringLiteral("''"));
    // Asked first so that -1 (not registered) stays distinct from 0 (registered, but without
    // sentences).
    if (QueryNumber(database, QStringLiteral("select count(*) from books where filename='%1'").arg(quoted))
        <= 0)
        return -1;
    return int(QueryNumber(database,
        QStringLiteral(
            "select count(*) from sequences where book_id in (select id from books where filename='%1')")
            .arg(quoted)));
}

QStringList DatabaseProblems(const QString& database)
{
    QStringList problems;
    const QStringList integrity = QueryRows(database, QStringLiteral("pragma integrity_check"));
    // A damaged file ends the check here, since counts read from it would mean nothing.
    if (integrity != QStringList { QStringLiteral("ok") })
        return { QStringLiteral("integrity: ") + integrity.join(u' ') };
    // Each query counts offending rows, so anything but 0 becomes a problem line.
    const auto expectZero = [&](const char* what, const char* sql) {
        const qint64 n = QueryNumber(database, QString::fromUtf8(sql));
        if (n != 0)
            problems << QStringLiteral("%1: %2").arg(QString::fromUtf8(what)).arg(n);
    };
    expectZero("sentences of no registered file",
        "select count(*) from sequences where book_id not in (select id from books)");
    expectZero("occurrences of no stored sentence",
        "select count(*) from words where sequence_id not in (select id from sequences)");
    expectZero("files registered twice",
        "select count(*) from (select filename, filesize from books group by 1, 2 having count(*) > 1)");
    // Ids 5, 6, 7 give 7 - 5 + 1 = 3, equal to the row count; 5, 6, 8 give 4 for three rows and
    // are reported.
    expectZero("files whose sentence ids are not one run",
        "select count(*) from (select book_id from sequences group by book_id "
        "having max(id) - min(id) + 1 <> count(*))");
    // Every registered file that is still on disk holds all of its sentences.
    for (const QString& row : QueryRows(database, QStringLiteral("select filename, filesize from books"))) {
        // The size is the last field, so cutting at the last bar keeps a path that itself contains
        // one: "a|b.txt|120" gives "a|b.txt" and 120.
        const QString path = row.section(u'|', 0, -2);
        // A file that is gone or has another size no longer shows what was indexed, so its
        // sentences cannot be compared.
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() != row.section(u'|', -1).toLongLong())
            continue;
        const int expected = ExpectedSentences(path);
        const int stored = StoredSentences(database, path);
        if (stored != expected)
            problems << QStringLiteral("%1: %2 of %3 sentences").arg(path).arg(stored).arg(expected);
    }
    return problems;
}

namespace {

// The key must include the colon: from "VmRSS:   1234 kB" the rest is trimmed to "1234 kB" and its
// first word gives 1234. A missing key or an unopened file gives -1.
qint64 StatusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Standard error is merged into output, so a mount failure can be shown with its text. A program
// that cannot start, crashes or runs past 30 seconds counts as failed.
bool RunQuietly(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

qint64 PeakMemoryKiB()
{
    return StatusKiB("VmHWM:");
}

qint64 CurrentMemoryKiB()
{
    return StatusKiB("VmRSS:");
}

bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes Linux lower the peak to the current resident size, so a later
    // PeakMemoryKiB() covers only what came after.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

SmallFileSystem::SmallFileSystem(const QString& mountPoint, int sizeKiB)
    : mountPoint_(mountPoint)
{
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("mounting a size-limited tmpfs needs root");
        return;
    }
    QDir().mkpath(mountPoint_);
    QString output;
    mounted_ = RunQuietly(QStringLiteral("mount"),
        { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
            QStringLiteral("size=%1k").arg(sizeKiB), QStringLiteral("tmpfs"), mountPoint_ },
        &output);
    if (!mounted_)
        reason_ = QStringLiteral("mount -t tmpfs is not permitted here: ") + output;
}

SmallFileSystem::~SmallFileSystem()
{
    // The lazy unmount (-l) detaches the mount point even while a file on it is still open.
    if (mounted_)
        RunQuietly(QStringLiteral("umount"), { QStringLiteral("-l"), mountPoint_ });
}

// Files already written stay readable after the remount, so a test fills the file system first and
// calls this afterwards.
bool SmallFileSystem::RemountReadOnly()
{
    return mounted_
        && RunQuietly(
            QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint_ });
}

bool PermissionsApply(const QString& unreadableFile)
{
    // Opening the file tests the real effect of the bits, which root bypasses. The file must
    // exist, because a missing one fails to open too and would give true.
    QFile file(unreadableFile);
    return !file.open(QIODevice::ReadOnly);
}
