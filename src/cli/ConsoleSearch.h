#pragma once

#include "search/DO_SEARCH.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

// What `search` and `count` share: their arguments, the dictionary, the query
// lines and the job, run on the calling thread.

enum class OutputFormat { Text, Tsv, Csv, Json, Xlsx }; // Xlsx: search only

struct ConsoleSearchArguments {
    SearchOptions options { 0, 0, 20, false };
    OutputFormat format = OutputFormat::Text;
    QString outputPath; // search --output; empty: standard output
    QStringList queryLines;
    bool queryGiven = false;
    QStringList databases;
};

// The job's steps for a terminal: records on standard output in the chosen
// format, a header of `columns` first (csv, tsv) or all in one array (json);
// or kept for an output file (KeepForFile), which WriteOutput writes at the end.
class ConsoleSteps : public SearchSteps {
public:
    ConsoleSteps(OutputFormat format, QStringList columns)
        : format_(format)
        , columns_(std::move(columns))
    {
    }
    void Begin(); // what comes before the first record
    void End(); // and after the last
    void ReportFailure(const QString& message) override;
    void KeepForFile() { toFile_ = true; }
    // After End: writes what was kept to the file; the failure's text, empty on success.
    virtual QString WriteOutput(const QString& path);

protected:
    void Out(const QString& text); // to standard output, or kept for the file
    void WriteFields(const QStringList& fields); // a csv or tsv record
    void WriteJson(const QByteArray& object); // an element of the array
    const OutputFormat format_;

private:
    const QStringList columns_;
    qsizetype written_ = 0; // json elements
    bool toFile_ = false;
    QString kept_;
};

void Write(FILE* stream, const QString& text);

// Reads the arguments, the dictionary and the query lines, and runs the job
// with the steps `makeSteps` gives; returns the exit status. `command` names
// the command in messages; a command that only counts (`counting`) takes
// none of the options of the fragments.
using MakeConsoleSteps = std::unique_ptr<ConsoleSteps> (*)(const ConsoleSearchArguments& arguments);
int RunConsoleSearch(const QString& command, const QStringList& arguments, const char* usage, bool counting,
    MakeConsoleSteps makeSteps);
