#include "dictionary/WordLookup.h"

#include <algorithm>

void IdBits::Span(int32_t from, int32_t to)
{
    low = from;
    high = to;
    count = 0;
    tooWide = int64_t(to) - from >= kMaxSpan;
    bits.assign(to < from || tooWide ? 0 : size_t((int64_t(to) - from) / 64 + 1), 0);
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
