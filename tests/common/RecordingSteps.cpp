/*
 * Turns each call of the indexing job into text that a test can compare. Steps add a line to
 * events in the order they arrive, except LeftOut, which writes to its own list, so comparisons of
 * events are not disturbed by it.
 */
#include "RecordingSteps.h"

#include <QFileInfo>

namespace {

QString CodeName(Status::Code code)
{
    switch (code) {
    case Status::Code::Ok:
        return QStringLiteral("Ok");
    case Status::Code::Failed:
        return QStringLiteral("Failed");
    case Status::Code::Cancelled:
        return QStringLiteral("Cancelled");
    }
    // Reached only by a value outside the enumerators; with no default, compilers can warn when a
    // new code is not handled.
    return QStringLiteral("?");
}

} // namespace

void RecordingSteps::Start(IndexingShared& shared)
{
    events << QStringLiteral("Start %1").arg(shared.FileCount);
}

void RecordingSteps::LeftOut(IndexingShared& shared)
{
    leftOut << QStringLiteral("%1 %2 %3")
                   .arg(shared.CurrentFileName)
                   .arg(shared.FileLongSentences)
                   .arg(shared.FileWordsPastWindow);
}

void RecordingSteps::File(IndexingShared& shared)
{
    events << QStringLiteral("File %1").arg(shared.FileIndex);
    // An empty std::function throws when called, so tests that set no hook need this check.
    if (onFile)
        onFile(shared);
}

void RecordingSteps::Text(IndexingShared& shared)
{
    events << QStringLiteral("Text %1").arg(shared.FileIndex);
}

void RecordingSteps::Skip(IndexingShared& shared)
{
    events << QStringLiteral("Skip %1 %2").arg(shared.FileIndex).arg(shared.CurrentFileName);
    skipped << shared.CurrentFileName;
}

void RecordingSteps::Message(IndexingShared& shared, const QString& text)
{
    events << QStringLiteral("Message %1").arg(shared.FileIndex);
    messages << text;
}

void RecordingSteps::Progress(IndexingShared& shared)
{
    ++progressCount;
    // FileIndex counts from 0 but this line from 1: the first file gives "Progress 1".
    events << QStringLiteral("Progress %1 %2 %3")
                  .arg(shared.FileIndex + 1)
                  .arg(shared.SentenceTotal)
                  .arg(shared.WordTotal);
}

void RecordingSteps::End(IndexingShared&, const Status& outcome)
{
    ended = true;
    status = outcome;
    events << QStringLiteral("End ") + CodeName(outcome.code());
}

IndexingFile Listed(const QString& path)
{
    // QFileInfo gives size 0 for a file that does not exist, so a missing path can be listed too.
    return { path, QFileInfo(path).size() };
}
