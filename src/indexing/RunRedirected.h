#pragma once

#include <QString>
#include <QStringList>

// How a redirected run ended. The indexing job looks at it to tell a failed
// import from a good one.
struct RunOutcome {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString error; // why it could not start, or how it crashed
};

// Runs program with arguments (no shell, so each argument arrives intact),
// standard input read from inputFile (created empty when missing), standard
// error written to errorFile and standard output to outputFile (both replaced),
// in workingDirectory, and waits without a time limit. On Unix the program runs
// in a process group of its own, so a Ctrl+C at the terminal reaches only the
// caller, which decides when to stop, and never cuts an import short.
RunOutcome RunRedirected(const QString& program, const QStringList& arguments,
    const QString& workingDirectory, const QString& inputFile, const QString& errorFile,
    const QString& outputFile);
