#include "cli/ConsoleIndexingSteps.h"

#include <QThread>

namespace {

constexpr int kBarWidth = 30;
constexpr int kShownNameLength = 40;

// The end of a long path, which tells more than its start.
QString ShortName(const QString& path)
{
    if (path.size() <= kShownNameLength)
        return path;
    return QStringLiteral("…") + path.right(kShownNameLength - 1);
}

} // namespace

ConsoleIndexingSteps::ConsoleIndexingSteps(FILE* stream, bool terminal, const std::atomic<bool>* stopAsked)
    : stream_(stream)
    , terminal_(terminal)
    , stopAsked_(stopAsked)
{
}

void ConsoleIndexingSteps::Start(IndexingShared&)
{
    StopIfAsked();
}

void ConsoleIndexingSteps::File(IndexingShared& shared)
{
    if (terminal_)
        DrawBar(shared, shared.FileIndex);
    else
        PrintLine(QStringLiteral("[%1/%2] %3 (Размер: %4)")
                      .arg(shared.FileIndex + 1)
                      .arg(shared.FileCount)
                      .arg(shared.CurrentFileName)
                      .arg(shared.CurrentFileSize));
}

void ConsoleIndexingSteps::Text(IndexingShared&)
{
}

void ConsoleIndexingSteps::Skip(IndexingShared& shared)
{
    Message(shared, QStringLiteral("Файл уже проиндексирован: ") + shared.CurrentFileName);
}

void ConsoleIndexingSteps::Message(IndexingShared&, const QString& text)
{
    ++messageCount_;
    PrintLine(text);
}

void ConsoleIndexingSteps::LeftOut(IndexingShared& shared)
{
    PrintLine(LeftOutText(shared.FileLongSentences, shared.FileWordsPastWindow, shared.CurrentFileName));
}

void ConsoleIndexingSteps::Progress(IndexingShared& shared)
{
    if (terminal_)
        DrawBar(shared, shared.FileIndex + 1);
    StopIfAsked();
}

// The steps run on the job's own thread, and the job looks at its stop request
// right after the start and the progress steps: a stop asked at any time before
// then takes effect before the next file.
void ConsoleIndexingSteps::StopIfAsked()
{
    if (stopAsked_ && stopAsked_->load())
        QThread::currentThread()->requestInterruption();
}

void ConsoleIndexingSteps::End(IndexingShared& shared, const Status& status)
{
    PrintLine(QStringLiteral("Файлов: %1 из %2, Предложений: %3, Слов: %4, Сообщений: %5")
                  .arg(shared.FileIndex)
                  .arg(shared.FileCount)
                  .arg(shared.SentenceTotal)
                  .arg(shared.WordTotal)
                  .arg(messageCount_));
    if (capped_)
        PrintLine(LeftOutText(shared.LongSentenceTotal, shared.WordsPastWindowTotal));
    PrintLine(status.message());
}

// Prints a whole line; on a terminal it first clears the progress bar, which
// is drawn again at the next step.
void ConsoleIndexingSteps::PrintLine(const QString& text)
{
    if (barShown_) {
        Write(QStringLiteral("\r\x1b[K"));
        barShown_ = false;
    }
    Write(text + QLatin1Char('\n'));
}

void ConsoleIndexingSteps::DrawBar(const IndexingShared& shared, int done)
{
    const int filled = shared.FileCount > 0 ? done * kBarWidth / shared.FileCount : kBarWidth;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'));
    Write(QStringLiteral("\r\x1b[K[%1] %2/%3  Предложений: %4  Слов: %5  %6")
              .arg(bar)
              .arg(done)
              .arg(shared.FileCount)
              .arg(shared.SentenceTotal)
              .arg(shared.WordTotal)
              .arg(ShortName(shared.CurrentFileName)));
    barShown_ = true;
}

void ConsoleIndexingSteps::Write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream_);
    std::fflush(stream_);
}
