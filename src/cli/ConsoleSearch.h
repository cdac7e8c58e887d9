#pragma once

#include "search/DO_SEARCH.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

// What `search` and `count` share: their arguments, the dictionary, the query
// lines and the job, run on the calling thread.

enum class OutputFormat { Text, Tsv, Csv, Json };

struct ConsoleSearchArguments {
    SearchOptions options { 0, 0, 20, false };
    OutputFormat format = OutputFormat::Text;
    QStringList queryLines;
    bool queryGiven = false;
    QStringList databases;
};

// The job's steps for a terminal, with what comes before the first result and after the last.
class ConsoleSteps : public SearchSteps {
public:
    virtual void Begin() = 0;
    virtual void End() = 0;
    void ReportFailure(const QString& message) override;
};

void Write(FILE* stream, const QString& text);

// Reads the arguments, the dictionary and the query lines, and runs the job
// with the steps `makeSteps` gives; returns the exit status. `command` names
// the command in messages; a command that only counts (`counting`) takes
// none of the options of the fragments.
using MakeConsoleSteps = std::unique_ptr<ConsoleSteps> (*)(const ConsoleSearchArguments& arguments);
int RunConsoleSearch(const QString& command, const QStringList& arguments, const char* usage, bool counting,
    MakeConsoleSteps makeSteps);
