#include "search/IdStreams.h"

#include <algorithm>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A word's items, as its statement gives them, counting how often it was opened.
template <class Stream, class Item> struct Word {
    std::vector<Item> items;
    int opened = 0;
    int steps = 0;
    int stepsLeft = 1000;

    struct Rows final : Stream {
        const std::vector<Item>& items;
        size_t read = 0;
        explicit Rows(const std::vector<Item>& list)
            : items(list)
        {
        }
        bool Next(Item& item) override
        {
            if (read >= items.size())
                return false;
            item = items[read++];
            return true;
        }
    } rows { items };

    // The word as HeadFirst reads it: its first item known, one step to the next, its rows.
    HeadFirst<Stream, Item> Read()
    {
        return HeadFirst<Stream, Item>(
            items.front(), stepsLeft,
            [this](const Item& last, Item& next) {
                ++steps;
                const auto after = std::upper_bound(items.begin(), items.end(), last, Before);
                if (after == items.end())
                    return false;
                next = *after;
                return true;
            },
            [this] {
                ++opened;
                return &rows;
            });
    }

    static bool Before(const Item& a, const Item& b)
    {
        if constexpr (std::is_same_v<Item, Occurrence>)
            return std::pair(a.sentence, a.id) < std::pair(b.sentence, b.id);
        else
            return a < b;
    }
};

template <class Stream, class Item> std::vector<Item> ReadAll(Stream& stream, size_t most = SIZE_MAX)
{
    std::vector<Item> read;
    for (Item item; read.size() < most && stream.Next(item);)
        read.push_back(item);
    return read;
}

constexpr int kSteps = HeadFirstStream::kStepsBeforeOpening;

// The first item comes without a step, the next few by steps, the rest from
// the word's own rows, opened once, with what was given skipped: each item
// once, in order, whatever the word's length; a reader that stops early opens nothing.
TEST(HeadFirst, GivesEachItemOnceAndOpensOnlyForAReaderThatAsksForMany)
{
    for (const int length : { 1, 2, kSteps, kSteps + 1, kSteps + 2, 40 }) {
        Word<MatchStream, int32_t> word;
        for (int i = 0; i < length; ++i)
            word.items.push_back(10 + 3 * i);
        auto stream = word.Read();
        EXPECT_EQ((ReadAll<MatchStream, int32_t>(stream)), word.items) << length;
        EXPECT_EQ(word.opened, length > kSteps ? 1 : 0) << length; // the end is known only from the rows
        EXPECT_LE(word.steps, kSteps) << length;
        int32_t id = 0;
        EXPECT_FALSE(stream.Next(id)); // ended stays ended
    }
    Word<MatchStream, int32_t> word;
    for (int i = 0; i < 40; ++i)
        word.items.push_back(i);
    auto stream = word.Read();
    EXPECT_EQ((ReadAll<MatchStream, int32_t>(stream, 3)), std::vector<int32_t>({ 0, 1, 2 }));
    EXPECT_EQ(word.opened, 0);
    EXPECT_EQ(word.steps, 2);
}

// The steps come out of the line's budget; without any left the word opens.
TEST(HeadFirst, OpensWhenTheLineHasNoStepsLeft)
{
    Word<MatchStream, int32_t> word;
    word.items = { 2, 4, 6, 8, 10 };
    word.stepsLeft = 2;
    auto stream = word.Read();
    EXPECT_EQ((ReadAll<MatchStream, int32_t>(stream)), word.items);
    EXPECT_EQ(word.steps, 2);
    EXPECT_EQ(word.stepsLeft, 0);
    EXPECT_EQ(word.opened, 1);
}

// Occurrences of one sentence follow each other both by steps and from the rows.
TEST(HeadFirst, GivesTheOccurrencesOfOneSentenceEachOnce)
{
    Word<OccurrenceStream, Occurrence> word;
    for (int32_t i = 0; i < 3 * (kSteps + 2); ++i)
        word.items.push_back({ 5 + i / 3, 100 + i });
    auto stream = word.Read();
    const std::vector<Occurrence> read = ReadAll<OccurrenceStream, Occurrence>(stream);
    ASSERT_EQ(read.size(), word.items.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].sentence, word.items[i].sentence) << i;
        EXPECT_EQ(read[i].id, word.items[i].id) << i;
    }
    EXPECT_EQ(word.opened, 1);
}

// A union of words whose first items are known makes a word's stream only
// when its first item comes up, and gives what a union of every stream
// gives: each id once, in order.
TEST(LazyUnion, MakesAWordOnlyWhenItsFirstItemComesUp)
{
    const std::vector<std::vector<int32_t>> lists
        = { { 5, 9, 30 }, { 2, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 }, { 40 }, { 9 }, { 25, 26 } };
    for (const size_t most : { size_t(3), SIZE_MAX }) {
        std::vector<Word<MatchStream, int32_t>> words(lists.size());
        std::vector<int32_t> firsts;
        for (size_t k = 0; k < lists.size(); ++k) {
            words[k].items = lists[k];
            firsts.push_back(lists[k].front());
        }
        std::vector<std::unique_ptr<HeadFirstStream>> made;
        std::vector<size_t> madeWords;
        UnionStream lazy(firsts, [&](size_t k) -> MatchStream* {
            madeWords.push_back(k);
            made.push_back(std::make_unique<HeadFirstStream>(words[k].Read()));
            return made.back().get();
        });
        std::vector<MatchStream*> every;
        std::vector<Word<MatchStream, int32_t>> eagerWords(lists.size());
        std::vector<std::unique_ptr<HeadFirstStream>> eager;
        for (size_t k = 0; k < lists.size(); ++k) {
            eagerWords[k].items = lists[k];
            eager.push_back(std::make_unique<HeadFirstStream>(eagerWords[k].Read()));
            every.push_back(eager.back().get());
        }
        UnionStream all(every);
        const std::vector<int32_t> read = ReadAll<MatchStream, int32_t>(lazy, most);
        EXPECT_EQ(read, (ReadAll<MatchStream, int32_t>(all, most))) << most;
        if (most == 3) {
            EXPECT_EQ(read, std::vector<int32_t>({ 2, 5, 9 }));
            std::sort(madeWords.begin(), madeWords.end());
            EXPECT_EQ(madeWords, std::vector<size_t>({ 0, 1, 3 })) << "the words that begin at 2, 5 and 9";
        } else {
            EXPECT_EQ(read, std::vector<int32_t>({ 2, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 30, 40 }));
            EXPECT_EQ(madeWords.size(), lists.size());
        }
    }

    // Occurrences: each once, in (sentence, id) order.
    std::vector<Word<OccurrenceStream, Occurrence>> words(3);
    words[0].items = { { 1, 10 }, { 4, 40 } };
    words[1].items = { { 1, 11 }, { 2, 20 } };
    words[2].items = { { 7, 70 } };
    std::vector<Occurrence> firsts;
    for (const auto& word : words)
        firsts.push_back(word.items.front());
    std::vector<std::unique_ptr<HeadFirstOccurrences>> made;
    OccurrenceUnion lazy(firsts, [&](size_t k) -> OccurrenceStream* {
        made.push_back(std::make_unique<HeadFirstOccurrences>(words[k].Read()));
        return made.back().get();
    });
    std::vector<std::pair<int32_t, int32_t>> read;
    for (const Occurrence& occurrence : ReadAll<OccurrenceStream, Occurrence>(lazy, 3))
        read.emplace_back(occurrence.sentence, occurrence.id);
    EXPECT_EQ(read, (std::vector<std::pair<int32_t, int32_t>>({ { 1, 10 }, { 1, 11 }, { 2, 20 } })));
    EXPECT_EQ(made.size(), 2u) << "the third word begins in sentence 7";
    for (const Occurrence& occurrence : ReadAll<OccurrenceStream, Occurrence>(lazy))
        read.emplace_back(occurrence.sentence, occurrence.id);
    EXPECT_EQ(read, (std::vector<std::pair<int32_t, int32_t>>({ { 1, 10 }, { 1, 11 }, { 2, 20 }, { 4, 40 }, { 7, 70 } })));
}

} // namespace
