#include "dictionary/WordLookup.h"

#include <algorithm>
#include <bit>
#include <cstring>

void IdBits::Span(int32_t from, int32_t to)
{
    low = from;
    high = to;
    count = 0;
    tooWide = int64_t(to) - from >= kMaxSpan;
    bits.assign(to < from || tooWide ? 0 : size_t((int64_t(to) - from) / 64 + 1), 0);
}

namespace {

// The least and the greatest of n > 0 ids, four lanes at a time: a prefix's
// run of entries is read twice, and this pass is the cheap one.
std::pair<int32_t, int32_t> RangeOf(const int32_t* ids, size_t n)
{
    using Lanes = int32_t __attribute__((vector_size(16)));
    constexpr size_t kLanes = sizeof(Lanes) / sizeof(int32_t);
    int32_t least = ids[0];
    int32_t greatest = ids[0];
    size_t i = 0;
    if (n >= kLanes) {
        Lanes low;
        std::memcpy(&low, ids, sizeof low);
        Lanes high = low;
        for (; i + kLanes <= n; i += kLanes) {
            Lanes next;
            std::memcpy(&next, ids + i, sizeof next);
            low = next < low ? next : low;
            high = next > high ? next : high;
        }
        for (size_t lane = 0; lane < kLanes; ++lane) {
            least = std::min(least, low[lane]);
            greatest = std::max(greatest, high[lane]);
        }
    }
    for (; i < n; ++i) {
        least = std::min(least, ids[i]);
        greatest = std::max(greatest, ids[i]);
    }
    return { least, greatest };
}

// Where at least one id in this many of the span is set, the ids are marked
// a byte each, then packed into bits: a bit set in place waits on the one set
// before it whenever neighbouring entries fall in one word, as most of a dense
// prefix's do. Sparser ones are set in place, sparing a pass over the span.
constexpr int64_t kMaxSpanPerIdForBytes = 4;

// The bits of eight marks (each 0 or 1), the first in the lowest bit.
uint64_t PackEight(const uint8_t* marks)
{
    uint64_t eight;
    std::memcpy(&eight, marks, sizeof eight);
    if constexpr (std::endian::native == std::endian::little)
        return (eight * 0x0102040810204080ULL) >> 56;
    uint64_t packed = 0;
    for (int k = 0; k < 8; ++k)
        packed |= uint64_t(marks[k]) << k;
    return packed;
}

} // namespace

void IdBits::SetRuns(const int32_t* column, const std::vector<std::pair<int32_t, int32_t>>& runs)
{
    int32_t least = INT32_MAX;
    int32_t greatest = INT32_MIN;
    int64_t entries = 0;
    for (const auto& [begin, end] : runs) {
        if (begin >= end)
            continue;
        entries += end - begin;
        const auto [runLeast, runGreatest] = RangeOf(column + begin, size_t(end - begin));
        least = std::min(least, runLeast);
        greatest = std::max(greatest, runGreatest);
    }
    if (least > greatest) {
        Span(0, -1);
        return;
    }
    Span(least, greatest);
    if (tooWide)
        return;
    if (int64_t(greatest) - least >= entries * kMaxSpanPerIdForBytes) {
        for (const auto& [begin, end] : runs) {
            for (int32_t i = begin; i < end; ++i) {
                const auto k = size_t(int64_t(column[i]) - least);
                bits[k / 64] |= uint64_t(1) << (k % 64);
            }
        }
    } else {
        std::vector<uint8_t> marks(bits.size() * 64);
        for (const auto& [begin, end] : runs) {
            for (int32_t i = begin; i < end; ++i)
                marks[size_t(int64_t(column[i]) - least)] = 1;
        }
        for (size_t w = 0; w < bits.size(); ++w) {
            uint64_t word = 0;
            for (size_t k = 0; k < 8; ++k)
                word |= PackEight(marks.data() + w * 64 + k * 8) << (k * 8);
            bits[w] = word;
        }
    }
    for (const uint64_t word : bits)
        count += size_t(std::popcount(word));
}

std::vector<std::pair<int32_t, int32_t>> IdBits::Clusters(int64_t gap) const
{
    std::vector<std::pair<int32_t, int32_t>> clusters;
    if (tooWide)
        return clusters;
    const auto add = [&](int32_t first, int32_t last) {
        if (clusters.empty() || int64_t(first) - clusters.back().second > gap)
            clusters.emplace_back(first, last);
        else
            clusters.back().second = last;
    };
    for (size_t w = 0; w < bits.size(); ++w) {
        const int64_t base = int64_t(low) + int64_t(w) * 64;
        // Two ids of one word lie at most 63 apart: a wider gap can only
        // fall between words, and a word is taken whole.
        if (gap >= 63 && bits[w]) {
            add(int32_t(base + std::countr_zero(bits[w])), int32_t(base + 63 - std::countl_zero(bits[w])));
            continue;
        }
        for (uint64_t rest = bits[w]; rest; rest &= rest - 1) {
            const auto id = int32_t(base + std::countr_zero(rest));
            add(id, id);
        }
    }
    return clusters;
}

void WordLookup::MarkPrefixIds(const QStringList& prefixes, bool initforms, IdBits& marked) const
{
    std::vector<int32_t> ids;
    for (const QString& prefix : prefixes) {
        VisitPrefix(prefix, [&](int32_t id, int32_t initformId) {
            ids.push_back(initforms ? initformId : id);
            return true;
        });
    }
    if (ids.empty()) {
        marked.Span(0, -1);
        return;
    }
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    marked.Span(*low, *high);
    for (const int32_t id : ids)
        marked.Set(id);
}

void WordLookup::VisitPrefix(QStringView, const PrefixVisitor&) const
{
}

void WordLookup::FindFormTexts(QHash<int32_t, QString>&) const
{
}
