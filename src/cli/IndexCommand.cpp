// strofalin-cli index: the indexing job of the build window, without windows.
#include "cli/Commands.h"
#include "cli/ConsoleIndexingSteps.h"
#include "cli/LoadDictionary.h"
#include "common/ProgramFolders.h"
#include "database/ProgramDatabases.h"
#include "database/Template.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/TEXT_PROCESS.h"
#include "text/ReadTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
// These give the Windows runtime functions their POSIX names. They stand after the other headers,
// because a macro called `write` would also rename members of that name in any header read later.
#define isatty _isatty
#define fileno _fileno
#define write _write
#else
#include <unistd.h>
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;
constexpr int kInterrupted = 130; // what a shell reports for a program ended by Ctrl+C
// The longest a stop request waits in RunJob before it is passed to the job.
constexpr unsigned long kStopPollMs = 100;

// The option names and exit statuses are written out by hand here, so a change in ParseArguments
// or ExitStatus needs one in this text too.
void PrintIndexHelp(FILE* stream)
{
    QTextStream out(stream);
    out << "Usage: strofalin-cli index [--new] [--capped] [--dictionary-words-only] DATABASE [FILE...]\n\n"
        << "Indexes text files and books into a sentence database, as the build\n"
        << "window does: each file is read (plain text in UTF-8, UTF-16 or a Cyrillic\n"
        << "code page; FB2, FB2 in ZIP, EPUB, DOCX, ODT, HTML, RTF and PDF, recognised by\n"
        << "their content), split into sentences and words, and imported through the\n"
        << "sqlite3 shell beside this program. A book's own title and author are\n"
        << "stored as its title. A file already indexed with the same path and size\n"
        << "is skipped.\n"
        << "Files are registered under their absolute paths.\n\n"
        << "Options:\n"
        << "  --new       make DATABASE first as a copy of sample.db from the program's\n"
        << "              folder; refused when DATABASE already exists (nothing is\n"
        << "              overwritten: delete the file yourself or leave out --new to\n"
        << "              add files to it). When the dictionary or the database fails\n"
        << "              before anything is stored, the new file is removed again\n"
        << "  --capped    keep the old caps: leave out sentences over 300 characters\n"
        << "              and index only the first 30 words of a sentence (both are\n"
        << "              counted at the end); by default every sentence is stored and\n"
        << "              every word of it indexed\n"
        << "  --dictionary-words-only\n"
        << "              index only the words the dictionary knows; by default the\n"
        << "              others (names, places, rare words) are indexed too, each under\n"
        << "              its own id in the table unknown_words. With --capped the\n"
        << "              tables are exactly those of databases built before both\n"
        << "  --whole-sentences\n"
        << "              accepted for old scripts; whole sentences are the default\n"
        << "  -h, --help  show this help\n"
        << "  --          end of options: a DATABASE that starts with \"-\" follows\n\n"
        << "Without --new, DATABASE must exist. The word-form dictionary forms.db is\n"
        << "loaded first from the program's files (beside it, or /usr/share/strofalin). A database built "
           "with another\n"
        << "version of forms.db is refused (see 'strofalin-cli check'), and so are the\n"
        << "program's own sample.db and forms.db. However the run ends, the database\n"
        << "has both search indexes; a database found without them gets them first.\n\n"
        << "Progress and messages go to standard error: a one-line progress bar on a\n"
        << "terminal, one line per file otherwise; the counters and the outcome\n"
        << "follow at the end.\n\n"
        << "Ctrl+C (or SIGTERM) stops the run once the file in hand is indexed; the\n"
        << "files after it are left for a later run. A second Ctrl+C ends at once.\n\n"
        << "Runs of one user import one file at a time (the lock file import.lock in\n"
        << "~/.cache/Strofalin, or beside the program in a build folder or portable\n"
        << "copy); a run that has to wait says so once per file.\n\n"
        << "Exit status: 0 when every file was indexed or skipped as already indexed;\n"
        << "1 when a file could not be read or imported, the dictionary could not be\n"
        << "loaded or the run did not complete (a database error); 2 on wrong usage;\n"
        << "130 when the run was stopped (Ctrl+C) before every file was done.\n";
}

void PrintError(const QString& text)
{
    const QByteArray bytes = (QStringLiteral("strofalin-cli index: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// With all three flags false, an existing database gets whole sentences with every word indexed.
struct IndexOptions {
    bool makeNew = false;
    bool capped = false;
    bool dictionaryWordsOnly = false;
    QString database;
    QStringList files;
};

// Returns -1 when the command should go on, or the exit status to end with.
int ParseArguments(const QStringList& arguments, IndexOptions& options)
{
    int i = 0;
    // Options end at the first argument without a leading dash. What follows DATABASE is a file
    // even if it starts with a dash: `base.db --new` names a file "--new".
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            // Steps past the "--" itself, since break skips the loop's own increment. With `--
            // -base.db a.txt` the database is "-base.db" and the only file is a.txt.
            ++i;
            break;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            PrintIndexHelp(stdout);
            return 0;
        }
        if (argument == QLatin1String("--capped") || argument == QLatin1String("--dictionary-words-only")) {
            (argument == QLatin1String("--capped") ? options.capped : options.dictionaryWordsOnly) = true;
            continue;
        }
        if (argument == QLatin1String("--whole-sentences"))
            continue; // the default now
        if (argument != QLatin1String("--new")) {
            PrintError(QStringLiteral("неизвестный параметр %1").arg(argument));
            PrintIndexHelp(stderr);
            return kUsageError;
        }
        options.makeNew = true;
    }
    if (i >= arguments.size()) {
        PrintError(QStringLiteral("не указана база данных (DATABASE)"));
        PrintIndexHelp(stderr);
        return kUsageError;
    }
    options.database = arguments[i];
    // May be empty: a command with a database and no files is accepted, and the job runs with an
    // empty list.
    options.files = arguments.mid(i + 1);
    // Exit statuses are 0 or above, so -1 cannot be mistaken for one; the caller tests for >= 0,
    // which makes --help end the command too.
    return -1;
}

bool MakeDatabase(const QString& programDir, const QString& database)
{
    const QString sample = QDir(programDir).filePath(QStringLiteral("sample.db"));
    const Status made = CreateDatabaseFromTemplate(sample, database);
    if (!made.ok())
        PrintError(QStringLiteral("не удалось создать базу данных %1 из шаблона %2: %3")
                       .arg(database, sample, made.message()));
    return made.ok();
}

// A database that --new made and that nothing was stored in, because the
// dictionary or the database itself failed, goes again: it would only stand in
// the way of the next try with --new.
void RemoveUnusedDatabase(const QString& database)
{
    if (QFile::remove(database))
        PrintError(QStringLiteral("база данных %1 удалена: в неё ничего не записано").arg(database));
    else
        PrintError(QStringLiteral("не удалось удалить пустую базу данных %1").arg(database));
}

// Set by the first Ctrl+C (or SIGTERM); the console steps turn it into the
// job's stop request. Lock-free, so the signal handler may set it.
std::atomic<bool> stopAsked { false };
// If the flag needed a lock, the handler could interrupt a thread that holds it and wait forever.
// The build stops on such a platform instead.
static_assert(std::atomic<bool>::is_always_lock_free);

// Only async-signal-safe calls here: the flag, the disposition and a raw write.
void AskToStop(int signalNumber)
{
    // The flag comes first, so the request is recorded before anything else the handler does.
    stopAsked.store(true);
    std::signal(signalNumber, SIG_DFL); // a second one ends the program at once
    // An array and not a pointer, so sizeof gives the length in bytes at compile time without
    // calling a function in the handler. The - 1 below leaves out the closing zero.
    static const char notice[]
        = "\nstrofalin-cli index: остановка после текущего файла (ещё одно Ctrl+C — остановить сразу)\n";
    if (write(fileno(stderr), notice, sizeof notice - 1) < 0) {
        // nothing to do: the stop goes ahead without the notice
    }
}

// Runs the job to its end. Ctrl+C or SIGTERM asks it to stop after the file in hand.
void RunJob(TEXT_PROCESS& job)
{
    // The handlers are installed only now, so until this point, for instance while the dictionary
    // loads, Ctrl+C ends the program at once.
    std::signal(SIGINT, AskToStop);
    std::signal(SIGTERM, AskToStop);
    // The job has its own thread, and this one only waits. wait returns false when its time runs
    // out and true once the thread has finished, which ends the loop.
    job.start();
    // The steps pass a stop on between files; while the job waits for another
    // run's import no step runs, so the stop is passed on from here as well.
    while (!job.wait(kStopPollMs)) {
        // May run many times after one Ctrl+C; repeating the request changes nothing, as the
        // thread stays marked as interrupted.
        if (stopAsked.load())
            job.requestInterruption();
    }
    // No job is left to stop, so from here on Ctrl+C ends the program directly again.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

int ExitStatus(const TEXT_PROCESS& job)
{
    // Tested first, so a stopped run gives 130 even when some of its files had failed before the
    // stop.
    if (job.status().cancelled())
        return kInterrupted;
    // A run that completes still gives 1 if a single file failed, so a script need not search the
    // messages for it.
    return job.status().ok() && job.failedFiles() == 0 ? 0 : kFailure;
}

} // namespace

int RunIndexCommand(const QStringList& arguments)
{
    IndexOptions options;
    if (const int status = ParseArguments(arguments, options); status >= 0)
        return status;
    const ProgramFolders folders = LocateProgramFolders(QCoreApplication::applicationDirPath());
    const QString& programDir = folders.dataDir;
    if (const Status made = MakeUserFolders(folders); !made.ok()) {
        PrintError(made.message());
        return kFailure;
    }
    // Checked before --new copies anything and before the job opens the database, so a refused
    // path is left untouched.
    if (const QString refusal = ProgramDatabaseWriteRefusal(options.database, programDir);
        !refusal.isEmpty()) {
        PrintError(refusal);
        return kFailure;
    }
    // Also protects the clean-up below: past this test, makeNew means that this run created the
    // file, and only then may RemoveUnusedDatabase delete it.
    if (options.makeNew && QFileInfo::exists(options.database)) {
        PrintError(QStringLiteral("файл %1 уже существует; с --new существующий файл не заменяется")
                       .arg(options.database));
        return kUsageError;
    }
    if (options.makeNew && !MakeDatabase(programDir, options.database))
        return kFailure;
    // isFile rather than exists, so that a folder is turned down as well.
    if (!options.makeNew && !QFileInfo(options.database).isFile()) {
        PrintError(QStringLiteral("нет файла %1; чтобы создать новую базу данных, добавьте --new")
                       .arg(options.database));
        return kUsageError;
    }

    // Loaded after the tests of the database path, so a mistake there is reported without waiting
    // for the dictionary.
    WORDS_CHECKER dictionary;
    if (const Status loaded = LoadDictionary(programDir, dictionary); !loaded.ok()) {
        PrintError(loaded.message());
        // The database was made before the dictionary was tried and is still an unused copy of the
        // template, so it can go.
        if (options.makeNew)
            RemoveUnusedDatabase(options.database);
        return kFailure;
    }

    ReadTextFile reader;
    IndexingSetup setup;
    setup.programDir = programDir;
    setup.runDir = folders.runDir;
    setup.shellPath = folders.shellPath;
    setup.targetDatabasePath = options.database;
    // The setup holds only the addresses of the dictionary and the reader, so both must live until
    // RunJob has returned; being locals of this function, they do.
    setup.dictionary = &dictionary;
    setup.reader = &reader;
    setup.capped = options.capped;
    setup.dictionaryWordsOnly = options.dictionaryWordsOnly;
    // The skip rule compares paths, so a file is listed the same way from any folder.
    for (const QString& file : options.files) {
        // From /home/u, "books/a.txt" is listed as /home/u/books/a.txt. An empty name is passed on
        // as it is, not resolved against the current folder. A missing file has size 0 here and
        // stays in the list.
        const QFileInfo info(file);
        setup.files.append({ file.isEmpty() ? file : info.absoluteFilePath(), info.size() });
    }
    // Asks about standard error, where the steps write, so `2>log` gives plain lines even while
    // standard output is a terminal.
    ConsoleIndexingSteps steps(stderr, isatty(fileno(stderr)) != 0, &stopAsked);
    steps.SetCapped(options.capped);
    IndexingShared shared;
    TEXT_PROCESS job(setup, steps, shared);
    RunJob(job);
    // All three conditions are needed: a database that existed before, or one with even a single
    // sentence counted, is kept whatever went wrong. This runs after the job's thread has ended,
    // so the total no longer changes.
    if (options.makeNew && job.databaseFailed() && shared.SentenceTotal == 0)
        RemoveUnusedDatabase(options.database);
    return ExitStatus(job);
}
