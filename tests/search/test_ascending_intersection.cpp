#include "search/AscendingIntersection.h"
#include "search/WORDS_EXCLUDER.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Ids = std::vector<int32_t>;

// A list handed out one id at a time, counting how far it was read.
struct ListStream final : IdStream {
    Ids ids;
    size_t read = 0;
    explicit ListStream(Ids list)
        : ids(std::move(list))
    {
    }
    bool Next(int32_t& id) override
    {
        if (read >= ids.size())
            return false;
        id = ids[read++];
        return true;
    }
};

struct Outcome {
    IntersectionEnd end;
    Ids hits;
    std::vector<size_t> read; // per stream
};

Outcome Intersect(const std::vector<Ids>& lists, int32_t limit)
{
    static WORDS_EXCLUDER excluder; // large; one is enough for all tests
    std::vector<ListStream> streams(lists.begin(), lists.end());
    std::vector<IdStream*> pointers;
    for (ListStream& stream : streams)
        pointers.push_back(&stream);
    Outcome outcome { IntersectAscending(pointers, limit, excluder), {}, {} };
    outcome.hits.assign(excluder.sequence_ids.get(), excluder.sequence_ids.get() + excluder.count);
    for (const ListStream& stream : streams)
        outcome.read.push_back(stream.read);
    return outcome;
}

// The full pass of the search over the same lists: the first list, kept where
// every further list holds the id, cut to the limit.
Ids FullPass(const std::vector<Ids>& lists, int32_t limit)
{
    Ids kept;
    for (int32_t id : lists.front()) {
        if (std::all_of(lists.begin() + 1, lists.end(),
                [id](const Ids& list) { return std::find(list.begin(), list.end(), id) != list.end(); }))
            kept.push_back(id);
    }
    kept.resize(std::min(kept.size(), size_t(std::max(limit, 0))));
    return kept;
}

struct Case {
    const char* name;
    std::vector<Ids> lists;
    int32_t limit;
    Ids hits;
    std::vector<size_t> read;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AscendingIntersectionCases : public ::testing::TestWithParam<Case> { };

TEST_P(AscendingIntersectionCases, FindsTheFirstCommonIdsAndReadsOnlyWhatDecidesThem)
{
    const Case& c = GetParam();
    const Outcome outcome = Intersect(c.lists, c.limit);
    EXPECT_EQ(outcome.end, IntersectionEnd::Complete);
    EXPECT_EQ(outcome.hits, c.hits);
    EXPECT_EQ(outcome.read, c.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, AscendingIntersectionCases,
    ::testing::Values(Case { "one_word_stops_at_the_limit", { { 1, 2, 3, 4, 5 } }, 3, { 1, 2, 3 }, { 3 } },
        Case { "one_word_shorter_than_the_limit", { { 4, 9 } }, 20, { 4, 9 }, { 2 } },
        Case { "two_words", { { 1, 3, 5, 7, 9 }, { 2, 3, 7, 8 } }, 20, { 3, 7 }, { 5, 4 } },
        // The rare second word ends the search long before the first word's end.
        Case {
            "a_rare_word_ends_it", { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, { 2, 4 } }, 20, { 2, 4 }, { 5, 2 } },
        Case { "stops_at_the_limit_of_common_ids", { { 1, 2, 3, 4, 5, 6 }, { 2, 3, 4, 5, 6 } }, 2, { 2, 3 },
            { 3, 2 } },
        Case { "three_words", { { 1, 4, 6, 8, 10 }, { 4, 5, 8, 10 }, { 0, 8, 10 } }, 20, { 8, 10 },
            { 5, 4, 3 } },
        Case { "same_word_twice", { { 2, 5 }, { 2, 5 } }, 20, { 2, 5 }, { 2, 2 } },
        Case { "nothing_in_common", { { 1, 3 }, { 2, 4 } }, 20, {}, { 2, 2 } },
        Case { "an_empty_word", { { 1, 3 }, {} }, 20, {}, { 1, 0 } },
        Case { "negative_ids", { { -5, -2, 0, 3 }, { -2, 3 } }, 20, { -2, 3 }, { 4, 2 } },
        // Every query runs once, so a failing one is still noticed.
        Case { "limit_zero_still_starts_every_word", { { 1, 2 }, { 1 } }, 0, {}, { 1, 1 } }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AscendingIntersection, AgreesWithTheFullPassOnRandomAscendingLists)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        std::vector<Ids> lists(size_t(random() % 3) + 1);
        const int32_t range = int32_t(random() % 500) + 1;
        for (Ids& list : lists) {
            const uint32_t percent = random() % 100;
            for (int32_t id = 0; id < range; ++id) {
                if (random() % 100 < percent)
                    list.push_back(id);
            }
        }
        for (const int32_t limit : { 0, 1, 3, 20, 1000 }) {
            const Outcome outcome = Intersect(lists, limit);
            ASSERT_EQ(outcome.end, IntersectionEnd::Complete) << "round " << round;
            ASSERT_EQ(outcome.hits, FullPass(lists, limit)) << "round " << round << ", limit " << limit;
        }
    }
}

// Ids that do not rise where they are read leave the decision to the full pass,
// which keeps the order the query returned.
TEST(AscendingIntersection, IdsThatDoNotRiseAreReported)
{
    EXPECT_EQ(Intersect({ { 1, 5, 3 } }, 20).end, IntersectionEnd::NotAscending);
    EXPECT_EQ(Intersect({ { 1, 1, 2 } }, 20).end, IntersectionEnd::NotAscending);
    EXPECT_EQ(Intersect({ { 1, 2, 3, 4 }, { 3, 2 } }, 20).end, IntersectionEnd::NotAscending);
    // Out of order only past what decides the hits: not read, not noticed.
    EXPECT_EQ(Intersect({ { 1, 2, 0 } }, 2).end, IntersectionEnd::Complete);
}

} // namespace
