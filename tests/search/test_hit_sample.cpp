// Which hits of a line become fragments when there are more than the limit.
#include "search/HitSample.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Books with the given numbers of hits, each on sentences of its own range.
LineTotals TotalsOfBooks(const std::vector<int>& hitsPerBook)
{
    LineTotals totals;
    int32_t next = 1;
    for (size_t b = 0; b < hitsPerBook.size(); ++b) {
        BookTotals& book = totals.books.emplace_back();
        book.book = { int32_t(b + 1), QStringLiteral("book %1").arg(b + 1), QString() };
        next = int32_t(b + 1) * 10000;
        for (int h = 0; h < hitsPerBook[b]; ++h)
            book.hitSentenceIds.append(next + 3 * h);
        book.sentences = hitsPerBook[b];
        totals.sentences += hitsPerBook[b];
    }
    return totals;
}

std::vector<int> PerBook(const LineTotals& totals, const std::vector<int32_t>& chosen)
{
    std::vector<int> counts(size_t(totals.books.size()), 0);
    for (const int32_t id : chosen)
        ++counts.at(size_t(id / 10000 - 1));
    return counts;
}

TEST(HitSample, BooksGiveEqualSharesAndPassOnWhatTheyCannotFill)
{
    const struct {
        std::vector<int> books;
        int32_t limit;
        std::vector<int> taken;
    } cases[] = {
        { { 247, 107, 68, 273 }, 100, { 25, 25, 25, 25 } },
        { { 247, 10, 68, 273 }, 100, { 30, 10, 30, 30 } },
        { { 3, 2, 1 }, 100, { 3, 2, 1 } }, // fewer hits than the limit: all of them
        { { 5, 5, 5 }, 10, { 4, 3, 3 } }, // what is left after the equal shares, in book order
        { { 0, 40, 1 }, 20, { 0, 19, 1 } },
        { { 500 }, 100, { 100 } },
    };
    for (const auto& c : cases) {
        const LineTotals totals = TotalsOfBooks(c.books);
        const std::vector<int32_t> chosen = SampleHits(totals, SampleOrder::Books, c.limit, 0);
        EXPECT_EQ(PerBook(totals, chosen), c.taken) << c.limit;
        EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
        // Each book gives its first hits.
        for (qsizetype b = 0; b < totals.books.size(); ++b) {
            const QList<int32_t>& ids = totals.books[b].hitSentenceIds;
            for (int h = 0; h < c.taken[size_t(b)]; ++h)
                EXPECT_TRUE(std::binary_search(chosen.begin(), chosen.end(), ids[h]));
        }
    }
}

TEST(HitSample, FirstKeepsTheFirstHitsBySentence)
{
    const LineTotals totals = TotalsOfBooks({ 30, 30 });
    const std::vector<int32_t> chosen = SampleHits(totals, SampleOrder::First, 40, 7);
    ASSERT_EQ(chosen.size(), 40u);
    EXPECT_EQ(PerBook(totals, chosen), (std::vector<int> { 30, 10 }));
    EXPECT_EQ(chosen.back(), 20000 + 3 * 9);
}

TEST(HitSample, RandomIsTheSameForASeedAndDiffersBetweenSeeds)
{
    const LineTotals totals = TotalsOfBooks({ 400, 300, 300 });
    const std::vector<int32_t> once = SampleHits(totals, SampleOrder::Random, 50, 42);
    EXPECT_EQ(SampleHits(totals, SampleOrder::Random, 50, 42), once);
    ASSERT_EQ(once.size(), 50u);
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end()));
    EXPECT_EQ(std::set<int32_t>(once.begin(), once.end()).size(), once.size());
    const std::vector<int32_t> other = SampleHits(totals, SampleOrder::Random, 50, 43);
    EXPECT_NE(other, once);
    // Not simply the first hits, and drawn from across the books.
    EXPECT_NE(once, SampleHits(totals, SampleOrder::First, 50, 0));
    for (const int taken : PerBook(totals, once))
        EXPECT_GT(taken, 0);
}

} // namespace
