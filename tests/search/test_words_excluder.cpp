/*
 * Checks a list of ids that is filled by Push, marked by Mark and cut down by Compact to the
 * marked ids, so that repeated rounds leave the intersection of several words. Tests drive those
 * calls in this order through one helper and compare the outcome either with hand-written lists or
 * with a slow scan that does the same work. Excluders are reused from one intersection to the
 * next, so state left over from an earlier list would show up as a wrong result. The last test
 * goes past the capacity instead and calls the operations directly.
 */
#include "search/WORDS_EXCLUDER.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Ids = std::vector<int32_t>;

Ids Contents(const WORDS_EXCLUDER& excluder)
{
    return Ids(excluder.sequence_ids.get(), excluder.sequence_ids.get() + excluder.count);
}

// Fills the list with the first word's ids and intersects it with each further word.
Ids Intersect(WORDS_EXCLUDER& excluder, const Ids& first, const std::vector<Ids>& further)
{
    // Callers pass an excluder that may still hold the previous result, so it is emptied before
    // the first word goes in.
    excluder.Clear();
    for (int32_t id : first)
        excluder.Push(id);
    for (const Ids& word : further) {
        for (int32_t id : word)
            excluder.Mark(id);
        // Compacting after each word makes the next one intersect with the survivors. An empty
        // word marks nothing but is still compacted, which leaves an empty list.
        excluder.Compact();
    }
    return Contents(excluder);
}

// The plain meaning of the operations: mark the first equal position by a scan.
Ids ReferenceIntersect(Ids list, const std::vector<Ids>& further)
{
    for (const Ids& word : further) {
        // Marks start afresh for each word and match the list as the previous word left it.
        std::vector<bool> marked(list.size(), false);
        for (int32_t id : word) {
            // The scan stops at the first equal id, which settles how duplicates behave: {2, 2, 4}
            // with {2} gives {2}, and with {2, 2, 4} position 0 is marked twice, giving {2, 4}.
            const auto it = std::find(list.begin(), list.end(), id);
            if (it != list.end())
                marked[size_t(it - list.begin())] = true;
        }
        Ids kept;
        for (size_t i = 0; i < list.size(); ++i)
            if (marked[i])
                kept.push_back(list[i]);
        list = kept;
    }
    return list;
}

struct IntersectCase {
    const char* name;
    Ids first;
    std::vector<Ids> further;
    Ids expected;
};

void PrintTo(const IntersectCase& c, std::ostream* os)
{
    *os << c.name;
}

class WordsExcluderCases : public ::testing::TestWithParam<IntersectCase> { };

TEST_P(WordsExcluderCases, GivesTheFirstMatchIntersection)
{
    // Static, so the cases run in one process share the excluder and each starts from what the one
    // before left behind.
    static WORDS_EXCLUDER excluder;
    const IntersectCase& c = GetParam();
    EXPECT_EQ(Intersect(excluder, c.first, c.further), c.expected);
    // A mark left on a surviving position would pass for a match with the next word, so Compact
    // has to reset it.
    for (int32_t i = 0; i < excluder.count; ++i)
        EXPECT_EQ(excluder.marks[i], 0) << "position " << i << " keeps its mark";
}

// In "three_words" the first round leaves {2, 4, 6, 8}; then 8 and 4 are marked and 5 is not
// found, giving {4, 8} in list order, not in the word's order. The case name becomes part of the
// test name, so it must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WordsExcluderCases,
    ::testing::Values(IntersectCase { "ascending", { 1, 3, 5, 7 }, { { 3, 7, 9 } }, { 3, 7 } },
        IntersectCase { "single_word_keeps_all", { 4, 2, 9 }, {}, { 4, 2, 9 } },
        IntersectCase { "no_common_id", { 1, 2, 3 }, { { 4, 5 } }, {} },
        IntersectCase { "empty_further_word", { 1, 2, 3 }, { {} }, {} },
        IntersectCase { "not_ascending_keeps_order", { 7, 3, 5, 1 }, { { 1, 7 } }, { 7, 1 } },
        IntersectCase { "not_ascending_tail", { 1, 2, 3, 10, 4 }, { { 4, 10 } }, { 10, 4 } },
        IntersectCase { "duplicate_marks_first_only", { 2, 2, 4 }, { { 2 } }, { 2 } },
        IntersectCase { "duplicate_marked_twice", { 2, 2, 4 }, { { 2, 2, 4 } }, { 2, 4 } },
        IntersectCase { "duplicate_not_ascending", { 4, 2, 2 }, { { 2 } }, { 2 } },
        IntersectCase {
            "three_words", { 1, 2, 3, 4, 5, 6, 7, 8 }, { { 2, 4, 6, 8 }, { 8, 5, 4 } }, { 4, 8 } },
        IntersectCase { "ids_below_and_above", { 10, 20, 30 }, { { -5, 5, 20, 35 } }, { 20 } },
        IntersectCase { "negative_ids", { -3, -1, 0 }, { { -3, 0 } }, { -3, 0 } }),
    [](const ::testing::TestParamInfo<IntersectCase>& info) { return std::string(info.param.name); });

TEST(WordsExcluder, ClearForgetsThatTheLastListWasAscending)
{
    WORDS_EXCLUDER excluder;
    // The lists go descending, ascending, descending on the same object, so each call meets the
    // opposite order to the one before.
    EXPECT_EQ(Intersect(excluder, { 9, 1 }, { { 1 } }), Ids { 1 });
    EXPECT_EQ(Intersect(excluder, { 1, 5, 9 }, { { 9 } }), Ids { 9 });
    EXPECT_EQ(Intersect(excluder, { 9, 5, 1 }, { { 5 } }), Ids { 5 });
}

TEST(WordsExcluder, AgreesWithAScanOnRandomLists)
{
    WORDS_EXCLUDER excluder;
    std::mt19937 random(12345);
    // Up to 299 ids drawn from 401 values make both duplicates and common ids frequent.
    std::uniform_int_distribution<int32_t> id(0, 400);
    for (int round = 0; round < 200; ++round) {
        Ids first(size_t(random() % 300));
        for (int32_t& value : first)
            value = id(random);
        // Odd rounds leave everything unsorted, rounds such as 2 and 6 sort just the first list,
        // and multiples of four sort the further words too.
        if (round % 2 == 0)
            std::sort(first.begin(), first.end());
        std::vector<Ids> further(size_t(random() % 3) + 1);
        for (Ids& word : further) {
            word.resize(size_t(random() % 300));
            for (int32_t& value : word)
                value = id(random);
            if (round % 4 == 0) // ascending like the grouped query's rows
                std::sort(word.begin(), word.end());
        }
        ASSERT_EQ(Intersect(excluder, first, further), ReferenceIntersect(first, further))
            << "round " << round;
    }
}

TEST(WordsExcluder, PushBeyondCapacityIsIgnored)
{
    WORDS_EXCLUDER excluder;
    ASSERT_EQ(excluder.capacity, 1000000);
    // Each id equals its position, so the last five, 1000000 to 1000004, find no room, and the
    // final slot must still hold 999999.
    for (int32_t i = 0; i < excluder.capacity + 5; ++i)
        excluder.Push(i);
    EXPECT_EQ(excluder.count, excluder.capacity);
    EXPECT_EQ(excluder.sequence_ids[excluder.capacity - 1], excluder.capacity - 1);
    excluder.Mark(excluder.capacity + 2); // was ignored, so it cannot be marked
    excluder.Mark(0);
    excluder.Mark(excluder.capacity - 1);
    excluder.Compact();
    EXPECT_EQ(Contents(excluder), (Ids { 0, excluder.capacity - 1 }));
}

} // namespace
