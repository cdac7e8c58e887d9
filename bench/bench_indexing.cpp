// Indexing a corpus end to end against the sqlite3 shell importing the same
// files alone. Usage: bench_indexing [CORPUS_DIR] [FORMS_DB] [ROUNDS]
// The program folder (sample.db, sqlite3, sqlite-commands.dat) is this
// executable's folder; forms.db defaults to the same folder.
#include "database/SqliteDatabase.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/RunRedirected.h"
#include "indexing/TEXT_PROCESS.h"
#include "text/ReadTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#ifndef STROFALIN_CORPUS_DIR
#define STROFALIN_CORPUS_DIR ""
#endif

namespace {

// This stream is buffered, so main flushes it after each round to make the round's line appear
// while the next one runs.
QTextStream out(stdout);

// CPU seconds of this process and of its waited-for children (the shell runs):
// unlike wall time, it hardly moves when other work shares the machine.
double CpuSeconds()
{
    double seconds = 0;
    // RUSAGE_CHILDREN covers children that have ended and been waited for, so a shell run enters
    // the sum only once it has been reaped. Callers therefore take the second reading after the
    // run has returned.
    for (int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
        rusage usage {};
        getrusage(who, &usage);
        seconds += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// Counts the calling thread alone, so Progress can measure its own copying without picking up CPU
// time that other threads spend meanwhile.
double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty, which
// main ensures by running at least one round. With 2.4, 1.9, 2.1 and 2.0 the middle index is 2 and
// the result is (2.0 + 2.1) / 2 = 2.05.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times in seconds. The default of -1 marks a failed run: IndexAll and ImportAlone return an empty
// Timing and main tests for wall < 0.
struct Timing {
    double wall = -1;
    double cpu = -1;
};

// Steps that keep each book's import files for the shell-only run; the time
// spent keeping them is not the job's.
class KeepingSteps : public IndexingSteps {
public:
    KeepingSteps(QString programDir, QString keepDir)
        : programDir_(std::move(programDir))
        , keepDir_(std::move(keepDir))
    {
    }
    // Summed over the books of one run; IndexAll subtracts both sums once the job has been waited
    // for.
    qint64 keepingNs = 0;
    double keepingCpu = 0;
    // A single message makes IndexAll report the run as failed, even when the job ended with a
    // good status.
    QStringList messages;
    bool completed = false;

    void File(IndexingShared&) override { }
    void Text(IndexingShared&) override { }
    void Skip(IndexingShared&) override { }
    void Message(IndexingShared&, const QString& text) override { messages << text; }
    // Copies the book's import files under names such as 0-words.in, where ImportAlone looks them
    // up by counting from 0. It relies on both files still being in the program folder at this
    // call. QFile::copy does not overwrite, so with the same keepDir in later rounds the first
    // round's copies stay.
    void Progress(IndexingShared& shared) override
    {
        if (keepDir_.isEmpty())
            return;
        const double cpuBefore = ThreadCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        for (const char* name : { "sequences.in", "words.in" })
            QFile::copy(QDir(programDir_).filePath(name),
                QDir(keepDir_).filePath(QStringLiteral("%1-%2").arg(shared.FileIndex).arg(name)));
        keepingNs += timer.nsecsElapsed();
        keepingCpu += ThreadCpuSeconds() - cpuBefore;
    }
    // A failing status puts its text among the messages, so IndexAll prints it with the others.
    void End(IndexingShared&, const Status& status) override
    {
        completed = status.ok();
        if (!completed)
            messages << status.message();
    }

private:
    const QString programDir_;
    const QString keepDir_;
};

bool CopyProgramFiles(const QString& from, const QString& to)
{
    for (const char* name : { "sample.db", "sqlite3", "sqlite-commands.dat" })
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

// The old file is removed first because QFile::copy refuses to overwrite; otherwise a second round
// would import into a database that is already filled.
QString FreshDatabase(const QString& programDir, const QString& name)
{
    const QString path = QDir(programDir).filePath(name);
    QFile::remove(path);
    QFile::copy(QDir(programDir).filePath("sample.db"), path);
    return path;
}

// Seconds for the whole job; the import files of each book are kept in keepDir.
Timing IndexAll(const QString& programDir, const QStringList& files, const WORDS_CHECKER& dictionary,
    const QString& keepDir, int& sentences, int& words)
{
    ReadTextFile reader;
    IndexingSetup setup;
    setup.programDir = programDir;
    setup.targetDatabasePath = FreshDatabase(programDir, "bench.db");
    setup.dictionary = &dictionary;
    setup.reader = &reader;
    for (const QString& file : files)
        setup.files.append({ file, QFileInfo(file).size() });
    KeepingSteps steps(programDir, keepDir);
    IndexingShared shared;
    // Declared after setup, steps and shared, so it is destroyed before the objects it was given.
    TEXT_PROCESS job(setup, steps, shared);
    // The clocks start here, after the database copy and the file list are ready, so that
    // preparation is not counted.
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    job.start();
    job.wait();
    // With 12.0 s on the timer and 0.5 s spent copying in Progress, the job is charged 11.5 s.
    const qint64 ns = timer.nsecsElapsed() - steps.keepingNs;
    const double cpu = CpuSeconds() - cpuBefore - steps.keepingCpu;
    for (const QString& message : steps.messages)
        out << "  message: " << message << "\n";
    sentences = shared.SentenceTotal;
    words = shared.WordTotal;
    if (!steps.completed || !steps.messages.isEmpty())
        return {};
    return { ns / 1e9, cpu };
}

// Seconds the shell needs to import the kept files, one run per book as the job does.
Timing ImportAlone(const QString& programDir, const QString& keepDir, int fileCount)
{
    // One database takes the import files of the whole corpus, so it grows from book to book as
    // the job's does.
    const QString database = FreshDatabase(programDir, "shell.db");
    qint64 ns = 0;
    double cpu = 0;
    for (int i = 0; i < fileCount; ++i) {
        // Puts the kept files back under their original names, before the clocks start. The
        // previous book's file has to go first, since the copy would not replace it.
        for (const char* name : { "sequences.in", "words.in" }) {
            const QString target = QDir(programDir).filePath(name);
            QFile::remove(target);
            QFile::copy(QDir(keepDir).filePath(QStringLiteral("%1-%2").arg(i).arg(name)), target);
        }
        const double cpuBefore = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const RunOutcome outcome = RunRedirected(QDir(programDir).filePath("sqlite3"), { database },
            programDir, QDir(programDir).filePath("sqlite-commands.dat"),
            QDir(programDir).filePath("temp.out"), QDir(programDir).filePath("temp.err"));
        ns += timer.nsecsElapsed();
        cpu += CpuSeconds() - cpuBefore;
        if (!outcome.started || outcome.exitCode != 0)
            return {};
    }
    return { ns / 1e9, cpu };
}

} // namespace

int main(int argc, char* argv[])
{
    ConfigureSqliteForProcess(); // as the program runs
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString corpus = args.value(1, QStringLiteral(STROFALIN_CORPUS_DIR));
    const QString formsDb = args.value(2, QDir(app.applicationDirPath()).filePath("forms.db"));
    // Text that is not a number gives 0 from toInt and is raised to 1, as are 0 and negative
    // counts, so the medians have a value to work on.
    const int rounds = std::max(1, args.value(3, "5").toInt());

    QStringList files;
    qint64 bytes = 0;
    // Sorting by name gives the files the same order in each round, so a kept file's number stands
    // for the same book throughout.
    for (const QFileInfo& info : QDir(corpus).entryInfoList({ "*.txt" }, QDir::Files, QDir::Name)) {
        files << info.absoluteFilePath();
        bytes += info.size();
    }
    // Both folders are deleted when main returns. The job and the shell work on copies here, so
    // the executable's folder is left as it was.
    QTemporaryDir programDir;
    QTemporaryDir keepDir;
    if (files.isEmpty() || !CopyProgramFiles(app.applicationDirPath(), programDir.path())) {
        out << "need *.txt files in " << corpus << " and sample.db, sqlite3, sqlite-commands.dat beside "
            << app.applicationDirPath() << "\n";
        return 1;
    }

    // Loaded once, outside the timed rounds, and passed to each job as const; it must outlive the
    // loader, which fills it.
    WORDS_CHECKER dictionary;
    DictionarySizes sizes;
    QElapsedTimer loadTimer;
    loadTimer.start();
    LOAD_WORDS_FORMS loader(dictionary, sizes, formsDb, nullptr);
    loader.start();
    loader.wait();
    if (!dictionary.IsReady()) {
        out << "cannot load " << formsDb << ": " << loader.failureReason() << "\n";
        return 1;
    }
    out << "dictionary: " << dictionary.count << " forms loaded in " << loadTimer.elapsed() << " ms\n";
    out << "corpus: " << files.size() << " files, " << QString::number(bytes / 1e6, 'f', 1) << " MB\n";

    // Start values far above a real time, so the first round replaces them.
    Timing bestJob { 1e30, 1e30 };
    Timing bestShell { 1e30, 1e30 };
    std::vector<double> wallRatios;
    std::vector<double> cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        int sentences = 0;
        int words = 0;
        // The job has to run first: it leaves the import files that ImportAlone reads. Both also
        // write sequences.in and words.in in the same program folder, so they cannot overlap.
        const Timing job = IndexAll(programDir.path(), files, dictionary, keepDir.path(), sentences, words);
        const Timing shell = ImportAlone(programDir.path(), keepDir.path(), int(files.size()));
        if (job.wall < 0 || shell.wall < 0) {
            out << "round " << round + 1 << " failed\n";
            return 1;
        }
        out << "round " << round + 1 << ": " << sentences << " sentences, " << words
            << " occurrences; end to end " << QString::number(job.wall, 'f', 2) << " s (CPU "
            << QString::number(job.cpu, 'f', 2) << " s), shell import alone "
            << QString::number(shell.wall, 'f', 2) << " s (CPU " << QString::number(shell.cpu, 'f', 2)
            << " s); ratio " << QString::number(job.wall / shell.wall, 'f', 2) << " (CPU "
            << QString::number(job.cpu / shell.cpu, 'f', 2) << ")\n";
        out.flush();
        // Wall and CPU minima are taken separately and may come from different rounds, so the
        // best-of ratio printed below need not match the ratio of a single round.
        bestJob = { std::min(bestJob.wall, job.wall), std::min(bestJob.cpu, job.cpu) };
        bestShell = { std::min(bestShell.wall, shell.wall), std::min(bestShell.cpu, shell.cpu) };
        wallRatios.push_back(job.wall / shell.wall);
        cpuRatios.push_back(job.cpu / shell.cpu);
    }
    // Throughput uses the size of the source texts in millions of bytes: 50,000,000 bytes in 20 s
    // print as 2.50 MB/s.
    out << "best of " << rounds << ": end to end " << QString::number(bytes / 1e6 / bestJob.wall, 'f', 2)
        << " MB/s (" << QString::number(bestJob.wall, 'f', 2) << " s), shell alone "
        << QString::number(bestShell.wall, 'f', 2) << " s, ratio "
        << QString::number(bestJob.wall / bestShell.wall, 'f', 2) << "; CPU ratio "
        << QString::number(bestJob.cpu / bestShell.cpu, 'f', 2) << "\n";
    // The rounds run in turn, so a busy moment hits both sides of a round alike.
    out << "median of the rounds' ratios: " << QString::number(Median(wallRatios), 'f', 2) << " (CPU "
        << QString::number(Median(cpuRatios), 'f', 2) << "); target <= 2\n";
    return 0;
}
