// The progress window's time-left estimate, without a window.
#include "indexing/TEXT_PROCESS.h"
#include "indexing/TimeLeft.h"

#include <gtest/gtest.h>

TEST(TimeLeft, IsTheRestAtTheRateSoFar)
{
    const struct {
        int64_t done, total, elapsedMs;
        std::optional<int64_t> seconds;
    } cases[] = {
        { 500, 1000, 10000, 10 }, // half in 10 s: 10 s more
        { 250, 1000, 12000, 36 },
        { 999, 1000, 60000, 0 }, // a last byte: under half a second
        { 1, 1000, 6000, 5994 },
        { 0, 1000, 60000, std::nullopt }, // nothing done yet: no rate
        { 500, 1000, 4999, std::nullopt }, // the first seconds say too little
        { 500, 1000, 5000, 5 },
        { 1000, 1000, 60000, std::nullopt }, // all done
        { 0, 0, 60000, std::nullopt }, // an empty run (every file skipped)
        // Bytes times milliseconds beyond 64 bits: 4 TiB over ten days.
        { int64_t(1) << 41, int64_t(1) << 42, 864000000, 864000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftSeconds(c.done, c.total, c.elapsedMs), c.seconds)
            << c.done << " of " << c.total << " in " << c.elapsedMs << " ms";
}

TEST(TimeLeft, TextIsRoundedCoarserForLongerWaits)
{
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        { 0, "Осталось примерно 5 с" }, // never "0 с" while work remains
        { 1, "Осталось примерно 5 с" },
        { 41, "Осталось примерно 45 с" },
        { 57, "Осталось примерно 1 мин" },
        { 130, "Осталось примерно 2 мин 10 с" },
        { 134, "Осталось примерно 2 мин 10 с" },
        { 136, "Осталось примерно 2 мин 20 с" },
        { 599, "Осталось примерно 10 мин" },
        { 2069, "Осталось примерно 34 мин" },
        { 3599, "Осталось примерно 1 ч" },
        { 3600 + 17 * 60, "Осталось примерно 1 ч 15 мин" },
        { 2 * 3600 + 200, "Осталось примерно 2 ч 5 мин" },
        { 50 * 3600, "Осталось примерно 50 ч" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftText(c.seconds).toStdString(), c.text) << c.seconds;
}

// Files passed over leave the run's bytes, so that the time they did not take
// does not make the rest look quicker; sizes beyond 2 GiB count in full.
TEST(TimeLeft, SkippedFilesLeaveTheRun)
{
    RunBytes bytes({ { "a.txt", 100 }, { "b.txt", 300 }, { "c.txt", 5000000000 }, { "d.txt", 0 } });
    EXPECT_EQ(bytes.total(), 5000000400);
    bytes.Skipped(0);
    bytes.Skipped(0); // told once more: still once
    bytes.Done(0);
    EXPECT_EQ(bytes.done(), 0);
    EXPECT_EQ(bytes.total(), 5000000300);
    bytes.Done(1);
    bytes.Done(7); // no such entry
    EXPECT_EQ(bytes.done(), 300);
    EXPECT_EQ(bytes.total(), 5000000300);
}
