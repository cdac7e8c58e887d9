/*
 * Finds the ids common to several streams by keeping one current id per stream and a shared
 * target. Lagging streams step up to the target, and one that overshoots raises it; a pass that
 * leaves them all level yields a hit. Hits pushed before an early return stay in the list.
 */
#include "search/AscendingIntersection.h"

#include "search/WORDS_EXCLUDER.h"

#include <algorithm>

namespace {

enum class Advance { Moved, Ended, NotAscending };

Advance StepOn(IdStream& stream, int32_t& current)
{
    int32_t next = 0;
    if (!stream.Next(next))
        return Advance::Ended;
    // An equal id counts as a break too, so no id can be pushed twice.
    if (next <= current)
        return Advance::NotAscending;
    current = next;
    return Advance::Moved;
}

IntersectionEnd EndFor(Advance advance)
{
    // A stream that failed also lands on Complete; only its own error tells the difference.
    return advance == Advance::NotAscending ? IntersectionEnd::NotAscending : IntersectionEnd::Complete;
}

} // namespace

IntersectionEnd IntersectAscending(const std::vector<IdStream*>& streams, int32_t limit, WORDS_EXCLUDER& hits)
{
    hits.Clear();
    std::vector<int32_t> current(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i]->Next(current[i]))
            return IntersectionEnd::Complete; // a word without sentences: nothing in common
    }
    if (streams.empty())
        return IntersectionEnd::Complete;
    int32_t target = *std::max_element(current.begin(), current.end());
    while (hits.count < limit) {
        bool common = true;
        for (size_t i = 0; i < streams.size(); ++i) {
            while (current[i] < target) {
                if (const Advance advance = StepOn(*streams[i], current[i]); advance != Advance::Moved)
                    return EndFor(advance);
            }
            // Streams 1, 5 and 3, 7 move the target from 3 to 5 to 7, leaving the first behind
            // until the next pass.
            if (current[i] > target) {
                target = current[i];
                common = false;
            }
        }
        if (!common)
            continue; // bring the streams up to the new, larger id
        hits.Push(target);
        // Leaving before the step below avoids reading rows past the last hit needed.
        if (hits.count >= limit)
            break;
        for (size_t i = 0; i < streams.size(); ++i) {
            if (const Advance advance = StepOn(*streams[i], current[i]); advance != Advance::Moved)
                return EndFor(advance);
        }
        target = *std::max_element(current.begin(), current.end());
    }
    return IntersectionEnd::Complete;
}
