#include "IndexingFixtures.h"

#include "dictionary/WORDS_CHECKER.h"

#include <algorithm>

QByteArray Utf8WithBom(const QString& text)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
}

void RecordingSteps::Start(IndexingShared& shared)
{
    shared.FileCount = int(entries.size());
    shared.SentenceTotal = 0;
    shared.WordTotal = 0;
    events << QStringLiteral("Start %1").arg(shared.FileCount);
}

void RecordingSteps::File(IndexingShared& shared)
{
    shared.CurrentFileName = entries.value(shared.FileIndex).path;
    shared.CurrentFileSize = FileSizeFromText(entries.value(shared.FileIndex).sizeText);
    events << QStringLiteral("File %1").arg(shared.FileIndex);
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
}

void RecordingSteps::Message(IndexingShared& shared, const QString& text)
{
    events << QStringLiteral("Message %1").arg(shared.FileIndex);
    messages << text;
}

void RecordingSteps::Progress(IndexingShared& shared)
{
    ++progressCount;
    events << QStringLiteral("Progress %1 %2 %3")
                  .arg(shared.FileIndex + 1)
                  .arg(shared.SentenceTotal)
                  .arg(shared.WordTotal);
}

void RecordingSteps::End(IndexingShared&, bool completed, const QString& finalMessage)
{
    endRan = true;
    endCompleted = completed;
    endMessage = finalMessage;
    events << QStringLiteral("End %1").arg(completed ? 1 : 0);
}
