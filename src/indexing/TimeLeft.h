#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct IndexingFile;

// The progress window's estimate of how long an indexing run still takes.

// Before this much of a run has passed, the rate says too little to show.
inline constexpr int64_t kTimeLeftQuietMs = 5000;

// Seconds left at the rate of the run so far: the bytes still to do at the
// speed at which the done bytes went. No estimate in the run's first
// kTimeLeftQuietMs, before any byte is done, or when nothing is left to do.
std::optional<int64_t> TimeLeftSeconds(int64_t bytesDone, int64_t bytesTotal, int64_t elapsedMs);

// "Осталось примерно 2 мин 10 с". The coarser the longer the wait (5 s under a
// minute, 10 s under ten minutes, a minute under an hour, then five minutes),
// so that the figure does not flicker from one second to the next.
QString TimeLeftText(int64_t seconds);

// The bytes of a run as the estimate counts them: the listed files' sizes,
// less those of files the job passes over (they take no time and would make
// the rest look quicker than it is), and the bytes of the files done.
class RunBytes {
public:
    RunBytes() = default;
    // The sizes as the file table holds them, read whole (not capped at 2 GiB
    // as the job's own size rule is); a size that is no number counts 0.
    explicit RunBytes(const QList<IndexingFile>& files);

    // The entry at this place of the list was passed over; once per entry.
    void Skipped(int file);
    // The entry's progress step: its bytes are done, unless it was passed over.
    void Done(int file);

    int64_t done() const { return done_; }
    int64_t total() const { return total_; }

private:
    QList<int64_t> sizes_;
    QList<bool> skipped_;
    int64_t done_ = 0;
    int64_t total_ = 0;
};
