/*
 * Runs a program synchronously with its three standard streams tied to files. The outcome is
 * filled in stages, so callers read started first, then crashed, and exitCode only after those.
 */
#include "indexing/RunRedirected.h"

#include <QFile>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// A missing input file is created empty, so the process reads end-of-file at once.
bool EnsureInputFile(const QString& path, QString& error)
{
    if (QFile::exists(path))
        return true;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        return true;
    error = file.errorString();
    return false;
}

} // namespace

RunOutcome RunRedirected(const QString& program, const QStringList& arguments,
    const QString& workingDirectory, const QString& inputFile, const QString& errorFile,
    const QString& outputFile)
{
    RunOutcome outcome;
    // Old output must never be taken for this run's.
    QFile::remove(errorFile);
    QFile::remove(outputFile);
    if (!EnsureInputFile(inputFile, outcome.error))
        return outcome;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // Redirections apply only to a process started afterwards, so they must precede start().
    process.setStandardInputFile(inputFile);
    process.setStandardErrorFile(errorFile);
    process.setStandardOutputFile(outputFile);
#ifdef Q_OS_UNIX
    // Runs in the child before the program is executed; the zeros make the child leader of a new
    // group.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start();
    if (!process.waitForStarted(-1)) {
        outcome.error = process.errorString();
        return outcome;
    }
    outcome.started = true;
    process.waitForFinished(-1);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    // A crashed process has no meaningful exit code, so -1 stands in for it.
    outcome.exitCode = outcome.crashed ? -1 : process.exitCode();
    if (outcome.crashed)
        outcome.error = process.errorString();
    return outcome;
}
