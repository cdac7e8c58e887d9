// strofalin-cli index: the indexing job of the build window, without windows.
#include "cli/Commands.h"
#include "cli/ConsoleIndexingSteps.h"
#include "indexing/TEXT_PROCESS.h"
#include "dictionary/LOAD_WORDS_FORMS.h"
#include "dictionary/WORDS_CHECKER.h"
#include "text/ReadTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

void PrintIndexHelp(FILE* stream)
{
    QTextStream out(stream);
    out << "Usage: strofalin-cli index [--new] DATABASE [FILE...]\n\n"
        << "Indexes text files into a sentence database, as the build window does:\n"
        << "each file is read (UTF-8, UTF-16 or a Cyrillic code page), split into\n"
        << "sentences and words, and imported through the sqlite3 shell beside this\n"
        << "program. A file already indexed with the same path and size is skipped.\n"
        << "Files are registered under their absolute paths.\n\n"
        << "Options:\n"
        << "  --new       make DATABASE first as a copy of sample.db from the program's\n"
        << "              folder; refused when DATABASE already exists (nothing is\n"
        << "              overwritten: delete the file yourself or leave out --new to\n"
        << "              add files to it)\n"
        << "  -h, --help  show this help\n"
        << "  --          end of options: a DATABASE that starts with \"-\" follows\n\n"
        << "Without --new, DATABASE must exist. The word-form dictionary forms.db is\n"
        << "loaded from the program's folder first.\n\n"
        << "Progress and messages go to standard error: a one-line progress bar on a\n"
        << "terminal, one line per file otherwise; the counters follow at the end.\n\n"
        << "Exit status: 0 when every file was indexed or skipped as already indexed;\n"
        << "1 when a file could not be read or imported, the dictionary could not be\n"
        << "loaded or the run did not complete (a database error); 2 on wrong usage.\n";
}

void PrintError(const QString& text)
{
    const QByteArray bytes = (QStringLiteral("strofalin-cli index: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

struct IndexOptions {
    bool makeNew = false;
    QString database;
    QStringList files;
};

// Returns -1 when the command should go on, or the exit status to end with.
int ParseArguments(const QStringList& arguments, IndexOptions& options)
{
    int i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            ++i;
            break;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            PrintIndexHelp(stdout);
            return 0;
        }
        if (argument != QLatin1String("--new")) {
            PrintError(QStringLiteral("unknown option %1").arg(argument));
            PrintIndexHelp(stderr);
            return kUsageError;
        }
        options.makeNew = true;
    }
    if (i >= arguments.size()) {
        PrintError(QStringLiteral("no DATABASE given"));
        PrintIndexHelp(stderr);
        return kUsageError;
    }
    options.database = arguments[i];
    options.files = arguments.mid(i + 1);
    return -1;
}

bool MakeDatabase(const QString& programDir, const QString& database)
{
    const QString sample = QDir(programDir).filePath(QStringLiteral("sample.db"));
    QFile source(sample);
    if (!source.copy(database)) {
        PrintError(QStringLiteral("cannot copy %1 to %2: %3").arg(sample, database, source.errorString()));
        return false;
    }
    // The copy keeps the template's permissions; the job must be able to write it.
    QFile(database).setPermissions(QFile(database).permissions() | QFileDevice::WriteOwner);
    return true;
}

bool LoadDictionary(const QString& programDir, WORDS_CHECKER& dictionary)
{
    DictionarySizes sizes; // nothing cached: the loader counts the forms itself
    LOAD_WORDS_FORMS loader(
        dictionary, sizes, QDir(programDir).filePath(QStringLiteral("forms.db")), nullptr);
    loader.start();
    loader.wait();
    if (loader.state() == LOAD_WORDS_FORMS::State::Loaded && dictionary.IsReady())
        return true;
    PrintError(loader.failureReason().isEmpty() ? QStringLiteral("the dictionary could not be loaded")
                                                : loader.failureReason());
    return false;
}

} // namespace

int RunIndexCommand(const QStringList& arguments)
{
    IndexOptions options;
    if (const int status = ParseArguments(arguments, options); status >= 0)
        return status;
    const QString programDir = QCoreApplication::applicationDirPath();
    if (options.makeNew && QFileInfo::exists(options.database)) {
        PrintError(QStringLiteral("%1 already exists; --new never overwrites a file").arg(options.database));
        return kUsageError;
    }
    if (options.makeNew && !MakeDatabase(programDir, options.database))
        return kFailure;
    if (!options.makeNew && !QFileInfo(options.database).isFile()) {
        PrintError(QStringLiteral("%1 does not exist; use --new to make it").arg(options.database));
        return kUsageError;
    }

    // The loader's diagnostic would break the progress line.
    QLoggingCategory::setFilterRules(QStringLiteral("strofalin.dictionary.debug=false"));
    WORDS_CHECKER dictionary;
    if (!LoadDictionary(programDir, dictionary))
        return kFailure;

    // The skip rule compares paths, so a file is listed the same way from any folder.
    QStringList paths;
    QStringList sizeTexts;
    for (const QString& file : options.files) {
        const QFileInfo info(file);
        paths << (file.isEmpty() ? file : info.absoluteFilePath());
        sizeTexts << QString::number(info.size());
    }

    ReadTextFile reader;
    IndexingSetup setup;
    setup.programDir = programDir;
    setup.targetDatabasePath = options.database;
    setup.dictionary = &dictionary;
    setup.reader = &reader;
    ConsoleIndexingSteps steps(paths, sizeTexts, stderr, isatty(fileno(stderr)) != 0);
    IndexingShared shared;
    TEXT_PROCESS job(setup, steps, shared);
    job.start();
    job.wait();
    return job.completed() && job.failedFiles() == 0 ? 0 : kFailure;
}
