#pragma once

#include <QString>
#include <QStringList>

// How a redirected run ended. The indexing job looks at it; the Part's
// caller-blind behaviour is kept for nothing else.
struct RunOutcome {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString error;  // why it could not start, or how it crashed
};

// Runs program with arguments (no shell, so each argument arrives intact),
// standard input read from inputFile (created empty when missing), standard
// error written to errorFile and standard output to outputFile (both replaced),
// in workingDirectory, and waits without a time limit.
RunOutcome RunRedirected(const QString& program, const QStringList& arguments,
                         const QString& workingDirectory, const QString& inputFile,
                         const QString& errorFile, const QString& outputFile);
