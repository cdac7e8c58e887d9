#include "search/WORDS_EXCLUDER.h"

#include <algorithm>

// Neither array is cleared: Push writes the mark of every position it fills,
// and only filled positions are read. Clearing the marks would touch the whole
// megabyte, page by page, in every console search, which fills a few pages.
WORDS_EXCLUDER::WORDS_EXCLUDER()
    : sequence_ids(new int32_t[kCapacity])
    , marks(new uint8_t[kCapacity])
{
}

void WORDS_EXCLUDER::Clear()
{
    count = 0;
    ascending_ = true;
    cursor_ = 0;
}

void WORDS_EXCLUDER::Push(int32_t sequenceId)
{
    if (count >= capacity)
        return;
    if (count > 0 && sequence_ids[count - 1] > sequenceId)
        ascending_ = false;
    sequence_ids[count] = sequenceId;
    marks[count] = 0;
    ++count;
}

void WORDS_EXCLUDER::Mark(int32_t sequenceId)
{
    int32_t* const begin = sequence_ids.get();
    int32_t* const end = begin + count;
    if (!ascending_) {
        int32_t* const found = std::find(begin, end, sequenceId);
        if (found != end)
            marks[found - begin] = 1;
        return;
    }
    // In a non-decreasing list the lower bound is the first position holding the
    // id, the same one a scan from the front would find. The grouped query hands
    // the ids over in ascending order too, so the search gallops on from the last
    // position found; it restarts from the front when an id comes out of order.
    int32_t low = 0;
    if (cursor_ > 0 && cursor_ <= count && sequence_ids[cursor_ - 1] < sequenceId)
        low = cursor_;
    int32_t high = low;
    for (int32_t step = 1; high < count && sequence_ids[high] < sequenceId; step *= 2) {
        low = high + 1;
        high = std::min(count, low + step);
    }
    int32_t* const found = std::lower_bound(begin + low, begin + high, sequenceId);
    cursor_ = int32_t(found - begin);
    if (found != end && *found == sequenceId)
        marks[cursor_] = 1;
}

void WORDS_EXCLUDER::Compact()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (marks[i] == 0)
            continue;
        marks[i] = 0;
        sequence_ids[kept++] = sequence_ids[i];
    }
    // Dropping positions keeps the remaining ids in their order, so an
    // ascending list stays ascending.
    count = kept;
    cursor_ = 0;
}
