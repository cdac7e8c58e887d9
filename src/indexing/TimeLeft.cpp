#include "indexing/TimeLeft.h"

#include "indexing/TEXT_PROCESS.h"

#include <QStringList>
#include <algorithm>

namespace {

// The step to round to, chosen by the size of the wait.
int64_t RoundingStep(int64_t seconds)
{
    if (seconds < 60)
        return 5;
    if (seconds < 600)
        return 10;
    if (seconds < 3600)
        return 60;
    return 300;
}

int64_t Rounded(int64_t seconds)
{
    const int64_t step = RoundingStep(seconds);
    // Under a minute the figure is rounded up: "0 с" while work remains would be wrong.
    if (seconds < 60)
        return std::max<int64_t>(step, (seconds + step - 1) / step * step);
    return (seconds + step / 2) / step * step;
}

} // namespace

std::optional<int64_t> TimeLeftSeconds(int64_t bytesDone, int64_t bytesTotal, int64_t elapsedMs)
{
    if (elapsedMs < kTimeLeftQuietMs || bytesDone <= 0 || bytesDone >= bytesTotal)
        return std::nullopt;
    // In floating point: a large run's bytes times its milliseconds overflow 64 bits.
    const double left = double(bytesTotal - bytesDone) * double(elapsedMs) / double(bytesDone) / 1000.0;
    return int64_t(left + 0.5);
}

QString TimeLeftText(int64_t seconds)
{
    const int64_t rounded = Rounded(std::max<int64_t>(seconds, 0));
    QStringList parts;
    if (const int64_t hours = rounded / 3600; hours > 0)
        parts << QStringLiteral("%1 ч").arg(hours);
    if (const int64_t minutes = rounded % 3600 / 60; minutes > 0)
        parts << QStringLiteral("%1 мин").arg(minutes);
    if (const int64_t rest = rounded % 60; rest > 0)
        parts << QStringLiteral("%1 с").arg(rest);
    return QStringLiteral("Осталось примерно ") + parts.join(u' ');
}

RunBytes::RunBytes(const QList<IndexingFile>& files)
{
    for (const IndexingFile& file : files) {
        sizes_.append(std::max<int64_t>(file.size, 0));
        total_ += sizes_.constLast();
    }
    skipped_.fill(false, sizes_.size());
}

void RunBytes::Skipped(int file)
{
    if (file < 0 || file >= sizes_.size() || skipped_.at(file))
        return;
    skipped_[file] = true;
    total_ -= sizes_.at(file);
}

void RunBytes::Done(int file)
{
    if (file >= 0 && file < sizes_.size() && !skipped_.at(file))
        done_ += sizes_.at(file);
}
