// strofalin-cli check: the main window's "Проверить базу данных", without windows.
#include "cli/Commands.h"
#include "cli/LoadDictionary.h"
#include "common/CountText.h"
#include "common/ProgramFolders.h"
#include "dictionary/WORDS_CHECKER.h"
#include "indexing/DatabaseCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;
// A finished check that found mismatches has its own status, so a script can tell it from a check
// that could not run (1).
constexpr int kDifferences = 3;

void PrintCheckHelp(FILE* stream)
{
    QTextStream out(stream);
    out << "Usage: strofalin-cli check DATABASE\n\n"
        << "Reads every stored sentence of a sentence database, cuts and looks its words\n"
        << "up with the dictionary forms.db from the program's files exactly as indexing\n"
        << "does, and compares the result with the stored word occurrences. The\n"
        << "differences are listed; when there are none the database is stamped with the\n"
        << "dictionary's version, so that texts can be added to it again (a database\n"
        << "built before databases recorded their dictionary is refused until then).\n\n"
        << "The report goes to standard output, with the time taken.\n\n"
        << "Exit status: 0 when nothing differs (the database is stamped); 3 when\n"
        << "something differs; 1 when the dictionary or the database could not be read;\n"
        << "2 on wrong usage.\n";
}

// Adds the line end itself and writes UTF-8 bytes by count. The flush after each text keeps
// standard output and standard error in order when both go to the same place.
void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int RunCheckCommand(const QStringList& arguments)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        PrintCheckHelp(stdout);
        return 0;
    }
    if (arguments.size() != 1 || arguments.first().isEmpty()) {
        // The text ends in a line break and Print adds another, which leaves a blank line before
        // the usage text.
        Print(stderr, QStringLiteral("strofalin-cli check: укажите одну базу данных (DATABASE)\n"));
        PrintCheckHelp(stderr);
        return kUsageError;
    }
    const QString database = arguments.first();
    // isFile also turns down a folder. The test comes before the dictionary is loaded, so a
    // mistyped path is reported at once.
    if (!QFileInfo(database).isFile()) {
        Print(stderr, QStringLiteral("strofalin-cli check: нет файла %1").arg(database));
        return kFailure;
    }
    WORDS_CHECKER dictionary;
    if (const Status loaded
        = LoadDictionary(LocateProgramFolders(QCoreApplication::applicationDirPath()).dataDir, dictionary);
        !loaded.ok()) {
        Print(stderr, QStringLiteral("strofalin-cli check: ") + loaded.message());
        return kFailure;
    }
    // Started after the dictionary is loaded, so the time and the rate below cover CheckDatabase
    // alone.
    QElapsedTimer timer;
    timer.start();
    DatabaseCheckReport report;
    if (const Status checked = CheckDatabase(database, dictionary, report); !checked.ok()) {
        Print(stderr, QStringLiteral("strofalin-cli check: ") + checked.message());
        return kFailure;
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    Print(stdout, DatabaseCheckText(database, dictionary, report));
    // The timer counts whole milliseconds, so a very short run can give 0 seconds; the sentence
    // count then stands in for the rate and nothing is divided by zero. Otherwise 12000 sentences
    // in 4.0 s print as 3000 per second.
    Print(stdout,
        QStringLiteral("Время проверки: %1 с (%2 предложений в секунду)")
            .arg(seconds, 0, 'f', 1)
            .arg(CountText(seconds > 0 ? qint64(double(report.sentences) / seconds) : report.sentences)));
    return report.matches() ? 0 : kDifferences;
}
