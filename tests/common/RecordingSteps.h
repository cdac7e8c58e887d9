#pragma once

// The indexing job's steps, recorded, for the test binaries that run the job.

#include "indexing/TEXT_PROCESS.h"

#include <QString>
#include <QStringList>
#include <functional>

// Records every step the job takes, in order, as a line of events ("Start 2",
// "File 0", "Text 0", "Skip 1 <path>", "Message 0", "Progress 1 <sentences>
// <words>", "End Ok"), and keeps the messages, the skipped paths and the outcome.
class RecordingSteps : public IndexingSteps {
public:
    QStringList events;
    QStringList messages;
    QStringList skipped;
    int progressCount = 0;
    // "path long-sentences words-past-30" of each LeftOut step (kept apart from events).
    QStringList leftOut;
    bool ended = false;
    Status status; // what the end step received
    // Runs inside the file step, once the job has taken the entry: the moment
    // between listing a file and reading it.
    std::function<void(IndexingShared&)> onFile;

    void Start(IndexingShared& shared) override;
    void File(IndexingShared& shared) override;
    void Text(IndexingShared& shared) override;
    void Skip(IndexingShared& shared) override;
    void Message(IndexingShared& shared, const QString& text) override;
    void LeftOut(IndexingShared& shared) override;
    void Progress(IndexingShared& shared) override;
    void End(IndexingShared& shared, const Status& status) override;
};

// A file listed as the build window lists it: its path and its size in bytes as text.
IndexingFile Listed(const QString& path);
