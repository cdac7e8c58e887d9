#pragma once

#include <QString>
#include <cstdint>
#include <optional>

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
