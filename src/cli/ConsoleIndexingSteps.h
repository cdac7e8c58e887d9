#pragma once

#include "indexing/TEXT_PROCESS.h"

#include <QString>
#include <atomic>
#include <cstdio>

// The indexing job's steps for a console: progress and messages on a stream
// (standard error), a one-line progress bar on a terminal and plain lines
// otherwise. The job calls the steps directly on its own thread.
class ConsoleIndexingSteps : public IndexingSteps {
public:
    // Once stopAsked is set (by a signal handler), the steps ask the job to
    // stop; it does so before its next file. stopAsked may be null.
    ConsoleIndexingSteps(FILE* stream, bool terminal, const std::atomic<bool>* stopAsked = nullptr);

    // Whether the run kept the caps on sentences (only then the summary tells what they left out).
    void SetCapped(bool capped) { capped_ = capped; }

    void Start(IndexingShared& shared) override;
    void File(IndexingShared& shared) override;
    void Text(IndexingShared& shared) override;
    void Skip(IndexingShared& shared) override;
    void Message(IndexingShared& shared, const QString& text) override;
    void LeftOut(IndexingShared& shared) override;
    void Progress(IndexingShared& shared) override;
    void End(IndexingShared& shared, const Status& status) override;

    int messageCount() const { return messageCount_; }

private:
    void StopIfAsked();
    void PrintLine(const QString& text);
    void DrawBar(const IndexingShared& shared, int done);
    void Write(const QString& text);

    FILE* const stream_;
    const bool terminal_;
    const std::atomic<bool>* const stopAsked_;
    bool barShown_ = false;
    bool capped_ = false;
    int messageCount_ = 0;
};
