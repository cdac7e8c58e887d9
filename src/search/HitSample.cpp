#include "search/HitSample.h"

#include <algorithm>
#include <random>

namespace {

std::vector<int32_t> AllHits(const LineTotals& totals)
{
    std::vector<int32_t> ids;
    ids.reserve(size_t(totals.sentences));
    for (const BookTotals& book : totals.books)
        ids.insert(ids.end(), book.hitSentenceIds.begin(), book.hitSentenceIds.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// How many hits each book gives: rounds of equal shares among the books that
// have hits left, until the limit is reached or no book has more.
std::vector<int64_t> BookShares(const LineTotals& totals, int64_t limit)
{
    std::vector<int64_t> taken(size_t(totals.books.size()), 0);
    int64_t left = limit;
    for (;;) {
        int64_t wanting = 0;
        for (qsizetype b = 0; b < totals.books.size(); ++b)
            wanting += taken[size_t(b)] < totals.books[b].hitSentenceIds.size() ? 1 : 0;
        if (left == 0 || wanting == 0)
            return taken;
        const int64_t share = std::max<int64_t>(1, left / wanting);
        for (qsizetype b = 0; b < totals.books.size() && left > 0; ++b) {
            const int64_t more
                = std::min<int64_t>({ share, left, totals.books[b].hitSentenceIds.size() - taken[size_t(b)] });
            taken[size_t(b)] += more;
            left -= more;
        }
    }
}

// Selection sampling: each hit in turn is taken with the chance that leaves
// the rest to fill the remaining slots, so exactly `limit` are taken, in order.
// The generator's raw output is fixed by the C++ standard, so a seed picks the
// same hits everywhere.
std::vector<int32_t> RandomHits(const std::vector<int32_t>& all, size_t limit, uint32_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<int32_t> chosen;
    chosen.reserve(limit);
    for (size_t i = 0; i < all.size() && chosen.size() < limit; ++i) {
        const uint64_t remaining = all.size() - i;
        if (random() % remaining < limit - chosen.size())
            chosen.push_back(all[i]);
    }
    return chosen;
}

} // namespace

std::vector<int32_t> SampleHits(const LineTotals& totals, SampleOrder order, int32_t limit, uint32_t seed)
{
    std::vector<int32_t> all = AllHits(totals);
    const size_t wanted = size_t(std::max(0, limit));
    if (all.size() <= wanted)
        return all;
    switch (order) {
    case SampleOrder::First:
        all.resize(wanted);
        return all;
    case SampleOrder::Random:
        return RandomHits(all, wanted, seed);
    case SampleOrder::Books:
        break;
    }
    const std::vector<int64_t> taken = BookShares(totals, int64_t(wanted));
    std::vector<int32_t> chosen;
    chosen.reserve(wanted);
    for (qsizetype b = 0; b < totals.books.size(); ++b) {
        const QList<int32_t>& ids = totals.books[b].hitSentenceIds;
        chosen.insert(chosen.end(), ids.begin(), ids.begin() + qsizetype(taken[size_t(b)]));
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}
