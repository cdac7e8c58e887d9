// Counting a line from its words' sentence lists.
#include "search/PostingsCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// A list of the sentences given, each holding the word `count` times.
PostingList ListOf(int32_t formId, const std::vector<int32_t>& sentences, int32_t count = 1)
{
    PostingList list;
    list.formId = formId;
    list.initformId = formId;
    list.sentences = sentences;
    list.counts.assign(sentences.size(), count);
    return list;
}

// The totals by hand: the sentences that hold one of each clause's lists,
// with every occurrence of those lists in them.
LineHits Expected(const std::vector<PostingList>& lists, const std::vector<std::vector<size_t>>& clauses)
{
    std::set<int32_t> hits;
    for (size_t c = 0; c < clauses.size(); ++c) {
        std::set<int32_t> holding;
        for (const size_t list : clauses[c])
            holding.insert(lists[list].sentences.begin(), lists[list].sentences.end());
        if (c == 0) {
            hits = holding;
            continue;
        }
        std::set<int32_t> kept;
        for (const int32_t hit : hits) {
            if (holding.count(hit))
                kept.insert(hit);
        }
        hits = kept;
    }
    LineHits expected;
    expected.sentences.assign(hits.begin(), hits.end());
    expected.occurrences.assign(hits.size(), 0);
    std::set<size_t> counted;
    for (const auto& clause : clauses)
        counted.insert(clause.begin(), clause.end());
    for (const size_t index : counted) {
        const PostingList& list = lists[index];
        for (size_t item = 0; item < list.sentences.size(); ++item) {
            const auto at = std::find(expected.sentences.begin(), expected.sentences.end(), list.sentences[item]);
            if (at == expected.sentences.end())
                continue;
            expected.occurrences[size_t(at - expected.sentences.begin())] += list.counts[item];
            expected.forms[list.formId] += list.counts[item];
        }
    }
    return expected;
}

std::map<int32_t, int64_t> Sorted(const QHash<int32_t, int64_t>& forms)
{
    std::map<int32_t, int64_t> sorted;
    for (auto form = forms.cbegin(); form != forms.cend(); ++form)
        sorted[form.key()] = form.value();
    return sorted;
}

// A prefix's many short lists against the hits they make up: each item of a
// list finds its hit among thousands, whether the hits lie dense over their
// span, far apart, below zero, or are cut down by a second word.
TEST(PostingsCount, ManyShortListsCountEachOccurrenceInItsHit)
{
    struct Case {
        const char* name;
        int32_t first; // the first sentence id
        int32_t step; // between the sentences the words are spread over
        bool withWord; // a second clause: a word in every third of those sentences
    };
    const Case cases[] = {
        { "dense", 0, 3, false },
        { "dense, cut down by a word", 0, 3, true },
        { "below zero", -40000, 7, false },
        { "far apart", 5, 1000003, false },
        { "far apart, cut down by a word", 5, 1000003, true },
    };
    for (const Case& c : cases) {
        std::vector<PostingList> lists;
        std::vector<size_t> prefix;
        // 300 words, word w in sentences w, w + 300, ... (of 2,000), some twice over.
        for (int32_t w = 0; w < 300; ++w) {
            std::vector<int32_t> sentences;
            for (int32_t k = w; k < 2000; k += 300 + w % 7)
                sentences.push_back(c.first + k * c.step);
            prefix.push_back(lists.size());
            lists.push_back(ListOf(100 + w % 250, sentences, 1 + w % 3)); // some forms in two lists
        }
        std::vector<std::vector<size_t>> clauses { prefix };
        if (c.withWord) {
            std::vector<int32_t> thirds;
            for (int32_t k = 0; k < 2000; k += 3)
                thirds.push_back(c.first + k * c.step);
            clauses.push_back({ lists.size() });
            lists.push_back(ListOf(9999, thirds));
        }
        std::vector<ListClause> line;
        for (const auto& terms : clauses)
            line.push_back({ { terms }, false, 0, false });
        LineHits hits;
        CountFromPostings(lists, line, hits);
        const LineHits expected = Expected(lists, clauses);
        ASSERT_FALSE(expected.sentences.empty()) << c.name;
        EXPECT_EQ(hits.sentences, expected.sentences) << c.name;
        EXPECT_EQ(hits.occurrences, expected.occurrences) << c.name;
        EXPECT_EQ(Sorted(hits.forms), Sorted(expected.forms)) << c.name;
    }
}

} // namespace
