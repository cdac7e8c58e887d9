#include "dictionary/WordLookup.h"

#include <algorithm>
#include <bit>

void IdBits::Span(int32_t from, int32_t to)
{
    low = from;
    high = to;
    count = 0;
    tooWide = int64_t(to) - from >= kMaxSpan;
    bits.assign(to < from || tooWide ? 0 : size_t((int64_t(to) - from) / 64 + 1), 0);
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
