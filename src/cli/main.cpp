// strofalin-cli: indexing and search without windows, for scripts and large corpora.
#include "cli/Commands.h"
#include "common/ProgramFolders.h"
#include "common/Translations.h"
#include "database/SqliteDatabase.h"
#include "dictionary/FormsDbLookup.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

// The stream is a parameter because the same text is an answer when help was asked for and part of
// an error report when the command line was wrong.
void PrintUsage(FILE* stream)
{
    // The text is buffered in this object and reaches the stream at the latest when it is
    // destroyed on return.
    QTextStream out(stream);
    out << "Usage: strofalin-cli COMMAND [OPTIONS]\n\n"
        << "Commands:\n"
        << "  index [--new] DATABASE FILE...   index text files into a sentence database\n"
        << "  search [OPTIONS] DATABASE...     search sentence databases for query lines\n"
        << "  count [OPTIONS] DATABASE...      count the answers of query lines by book and form\n"
        << "  check DATABASE                   compare a database with the dictionary\n"
        << "  --version                        the program's and the dictionary's versions\n"
        << "\nRun 'strofalin-cli COMMAND --help' for the options of a command.\n";
}

// The program's version and that of the forms.db it would use.
int PrintVersion()
{
    QTextStream out(stdout);
    out << "strofalin-cli " << STROFALIN_VERSION << "\n";
    // applicationDirPath() needs the QCoreApplication object, so main() may call this only after
    // making it.
    const QString formsDb
        = LocateProgramFolders(QCoreApplication::applicationDirPath()).DataFile(QStringLiteral("forms.db"));
    FormsDbLookup dictionary;
    // A dictionary that cannot be opened is reported in place of its version, on standard output
    // as well, and the exit status stays 0 because the program's own version has been printed.
    if (const Status opened = dictionary.Open(formsDb); !opened.ok())
        out << QStringLiteral("Словарь: ") << opened.message() << "\n";
    else
        out << QStringLiteral("Словарь: ") << dictionary.version().text() << " (" << formsDb << ")\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before the dictionary, or anything else, opens a database.
    ConfigureSqliteForProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("strofalin-cli"));
    // The file system's reasons come from Qt in Russian, as in the windows.
    InstallQtRussianTranslations(app);
    // mid(1) drops the program's name. The list may then be empty, so isEmpty() has to be tested
    // before first() is called.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help")
        || arguments.first() == QLatin1String("-h")) {
        // No arguments at all is a usage error: standard error and status 2. A request for help is
        // a success: standard output and status 0.
        PrintUsage(arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    if (arguments.first() == QLatin1String("--version"))
        return PrintVersion();
    // Taking the name off leaves the command only its own arguments: "search -q LINE DB" reaches
    // RunSearchCommand() as "-q LINE DB".
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("index"))
        return RunIndexCommand(arguments);
    if (command == QLatin1String("search"))
        return RunSearchCommand(arguments);
    if (command == QLatin1String("count"))
        return RunCountCommand(arguments);
    if (command == QLatin1String("check"))
        return RunCheckCommand(arguments);
    // The temporary stream is destroyed at the end of this statement and so flushed, which puts
    // the message ahead of the usage text.
    QTextStream(stderr) << QStringLiteral("Неизвестная команда: ") << command << "\n";
    PrintUsage(stderr);
    return 2;
}
