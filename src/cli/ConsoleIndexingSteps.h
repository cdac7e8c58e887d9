#pragma once

#include "indexing/TEXT_PROCESS.h"

#include <QStringList>
#include <cstdio>

// The indexing job's steps for a console: progress and messages on a stream
// (standard error), a one-line progress bar on a terminal and plain lines
// otherwise. The job calls the steps directly on its own thread.
class ConsoleIndexingSteps : public IndexingSteps {
public:
    // paths and sizeTexts are parallel: the listed files and their sizes as text.
    ConsoleIndexingSteps(QStringList paths, QStringList sizeTexts, FILE* stream, bool terminal);

    void Start(IndexingShared& shared) override;
    void File(IndexingShared& shared) override;
    void Text(IndexingShared& shared) override;
    void Skip(IndexingShared& shared) override;
    void Message(IndexingShared& shared, const QString& text) override;
    void Progress(IndexingShared& shared) override;
    void End(IndexingShared& shared, bool completed, const QString& finalMessage) override;

    int messageCount() const { return messageCount_; }

private:
    void PrintLine(const QString& text);
    void DrawBar(const IndexingShared& shared, int done);
    void Write(const QString& text);

    const QStringList paths_;
    const QStringList sizeTexts_;
    FILE* const stream_;
    const bool terminal_;
    bool barShown_ = false;
    int messageCount_ = 0;
};
