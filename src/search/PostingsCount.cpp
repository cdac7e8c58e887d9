#include "search/PostingsCount.h"

#include "dictionary/WordLookup.h"
#include "search/QueryTerms.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <iterator>
#include <optional>

namespace {

// A list far longer than the other side is searched, not walked.
constexpr size_t kSearchFrom = 16;

// The sentences of any of the term's lists, ascending. Many sentences over a
// span not much wider are marked in a bit each and read back in order, which
// costs far less than sorting them.
std::vector<int32_t> SentencesOf(const std::vector<PostingList>& lists, const std::vector<size_t>& term)
{
    if (term.size() == 1)
        return lists[term.front()].sentences;
    size_t total = 0;
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    for (const size_t list : term) {
        const std::vector<int32_t>& sentences = lists[list].sentences;
        if (sentences.empty())
            continue;
        total += sentences.size();
        low = std::min<int64_t>(low, sentences.front());
        high = std::max<int64_t>(high, sentences.back());
    }
    std::vector<int32_t> sentences;
    if (total == 0)
        return sentences;
    const uint64_t span = uint64_t(high - low) + 1;
    if (span / 64 > total) {
        for (const size_t list : term)
            sentences.insert(sentences.end(), lists[list].sentences.begin(), lists[list].sentences.end());
        std::sort(sentences.begin(), sentences.end());
        sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
        return sentences;
    }
    std::vector<uint64_t> bits(size_t((span + 63) / 64), 0);
    for (const size_t list : term) {
        for (const int32_t sentence : lists[list].sentences) {
            const uint64_t at = uint64_t(int64_t(sentence) - low);
            bits[size_t(at / 64)] |= uint64_t(1) << (at % 64);
        }
    }
    sentences.reserve(total);
    for (size_t word = 0; word < bits.size(); ++word) {
        for (uint64_t rest = bits[word]; rest != 0; rest &= rest - 1)
            sentences.push_back(int32_t(low + int64_t(word) * 64 + std::countr_zero(rest)));
    }
    return sentences;
}

// Calls found(i, j) for each id that both ascending lists hold (a[i] == b[j]),
// walking the shorter and searching the longer when it is far longer.
template <class Found>
void ForEachCommon(const std::vector<int32_t>& a, const std::vector<int32_t>& b, Found&& found)
{
    const bool aShorter = a.size() <= b.size();
    const std::vector<int32_t>& walked = aShorter ? a : b;
    const std::vector<int32_t>& searched = aShorter ? b : a;
    const bool search = walked.size() * kSearchFrom < searched.size();
    auto at = searched.begin();
    for (size_t w = 0; w < walked.size() && at != searched.end(); ++w) {
        const int32_t id = walked[w];
        at = search ? std::lower_bound(at, searched.end(), id)
                    : std::find_if(at, searched.end(), [id](int32_t s) { return s >= id; });
        if (at != searched.end() && *at == id) {
            const size_t s = size_t(std::distance(searched.begin(), at));
            aShorter ? found(w, s) : found(s, w);
        }
    }
}

// Where each hit stands among the hits (ascending sentence ids): their set
// of bits and the count of hits before each 64 of them, so that each item of
// a word's list finds its hit at once instead of by a search through tens of
// thousands. Not made for hits too sparse over their span.
class HitIndex {
public:
    explicit HitIndex(const std::vector<int32_t>& hits)
    {
        if (hits.empty() || (int64_t(hits.back()) - hits.front()) / 64 > int64_t(hits.size()) * kMaxWordsPerHit)
            return;
        bits_.Span(hits.front(), hits.back());
        for (const int32_t hit : hits)
            bits_.Set(hit);
        before_.resize(bits_.bits.size());
        uint32_t count = 0;
        for (size_t w = 0; w < bits_.bits.size(); ++w) {
            before_[w] = count;
            count += uint32_t(std::popcount(bits_.bits[w]));
        }
    }
    bool usable() const { return !bits_.bits.empty(); }
    // The index of the sentence among the hits, or -1 when it is not one.
    int64_t Of(int32_t sentence) const
    {
        if (!bits_.Has(sentence))
            return -1;
        const auto at = size_t(int64_t(sentence) - bits_.low);
        const uint64_t below = (uint64_t(1) << (at % 64)) - 1;
        return int64_t(before_[at / 64]) + std::popcount(bits_.bits[at / 64] & below);
    }

private:
    static constexpr int64_t kMaxWordsPerHit = 4;
    IdBits bits_;
    std::vector<uint32_t> before_;
};

// Keeps in `kept` the ids `other` holds (or, with `holds` false, lacks).
void Filter(std::vector<int32_t>& kept, const std::vector<int32_t>& other, bool holds)
{
    std::vector<bool> common(kept.size(), false);
    ForEachCommon(kept, other, [&](size_t k, size_t) { common[k] = true; });
    size_t out = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        if (common[k] == holds)
            kept[out++] = kept[k];
    }
    kept.resize(out);
}

// An occurrence that a phrase uses, with the list it belongs to.
struct Used {
    int32_t id;
    size_t list;
    bool operator<(const Used& other) const { return id < other.id; }
    bool operator==(const Used& other) const { return id == other.id; }
};

// The sentences where a clause holds; for a phrase, with the occurrences it
// uses in each (used[i] for sentences[i]).
struct ClauseHits {
    bool phrase = false;
    std::vector<int32_t> sentences;
    std::vector<std::vector<Used>> used;
};

// A term's occurrences in (sentence, id) order, each with its list: a term
// of many lists (a prefix) is walked once, not list by list for every sentence.
struct TermOccurrence {
    int32_t sentence;
    Used occurrence;
};

std::vector<TermOccurrence> OccurrencesOf(const std::vector<PostingList>& lists, const std::vector<size_t>& term)
{
    std::vector<TermOccurrence> occurrences;
    for (const size_t index : term) {
        const PostingList& list = lists[index];
        for (size_t i = 0; i < list.sentences.size(); ++i) {
            for (int32_t k = 0; k < list.counts[i]; ++k)
                occurrences.push_back(
                    { list.sentences[i], { list.occurrenceIds[list.firstOccurrence[i] + size_t(k)], index } });
        }
    }
    if (term.size() > 1)
        std::sort(occurrences.begin(), occurrences.end(), [](const TermOccurrence& a, const TermOccurrence& b) {
            return a.sentence != b.sentence ? a.sentence < b.sentence : a.occurrence.id < b.occurrence.id;
        });
    return occurrences;
}

// A phrase: the sentences that hold all its terms, where their occurrence ids
// stand as PhraseHolds asks.
ClauseHits PhraseHits(const std::vector<PostingList>& lists, const ListClause& clause)
{
    ClauseHits hits;
    hits.phrase = true;
    std::vector<int32_t> candidates = SentencesOf(lists, clause.terms.front());
    for (size_t t = 1; t < clause.terms.size() && !candidates.empty(); ++t)
        Filter(candidates, SentencesOf(lists, clause.terms[t]), true);
    if (candidates.empty())
        return hits;
    const size_t terms = clause.terms.size();
    // A term of one list is read in place; the others are merged first.
    std::vector<std::vector<TermOccurrence>> merged(terms);
    for (size_t t = 0; t < terms; ++t) {
        if (clause.terms[t].size() > 1)
            merged[t] = OccurrencesOf(lists, clause.terms[t]);
    }
    std::vector<size_t> cursors(terms, 0);
    std::vector<std::vector<int32_t>> positions(terms);
    std::vector<std::vector<Used>> inSentence(terms);
    std::vector<std::vector<int32_t>> used;
    for (const int32_t sentence : candidates) {
        for (size_t t = 0; t < terms; ++t) {
            positions[t].clear();
            inSentence[t].clear();
            size_t& at = cursors[t];
            if (clause.terms[t].size() == 1) {
                const size_t index = clause.terms[t].front();
                const PostingList& list = lists[index];
                at = size_t(std::lower_bound(list.sentences.begin() + std::ptrdiff_t(at), list.sentences.end(),
                                sentence)
                    - list.sentences.begin());
                const size_t first = list.firstOccurrence[at]; // a candidate: the list holds the sentence
                for (int32_t k = 0; k < list.counts[at]; ++k) {
                    positions[t].push_back(list.occurrenceIds[first + size_t(k)]);
                    inSentence[t].push_back({ positions[t].back(), index });
                }
                continue;
            }
            const std::vector<TermOccurrence>& all = merged[t];
            while (at < all.size() && all[at].sentence < sentence)
                ++at;
            for (; at < all.size() && all[at].sentence == sentence; ++at) {
                positions[t].push_back(all[at].occurrence.id);
                inSentence[t].push_back(all[at].occurrence);
            }
        }
        if (!PhraseHolds(positions, clause.gap, &used))
            continue;
        std::vector<Used>& kept = hits.used.emplace_back();
        for (size_t t = 0; t < terms; ++t) {
            for (const int32_t id : used[t])
                kept.push_back(*std::lower_bound(inSentence[t].begin(), inSentence[t].end(), Used { id, 0 }));
        }
        hits.sentences.push_back(sentence);
    }
    return hits;
}

ClauseHits HitsOf(const std::vector<PostingList>& lists, const ListClause& clause)
{
    if (clause.phrase)
        return PhraseHits(lists, clause);
    return { false, SentencesOf(lists, clause.terms.front()), {} };
}

} // namespace

void CountFromPostings(const std::vector<PostingList>& lists, const std::vector<ListClause>& clauses, LineHits& hits)
{
    hits = LineHits();
    std::vector<ClauseHits> kept;
    std::vector<ClauseHits> dropped;
    for (const ListClause& clause : clauses) {
        const bool empty = std::any_of(
            clause.terms.begin(), clause.terms.end(), [](const std::vector<size_t>& term) { return term.empty(); });
        if (clause.negated) {
            if (!empty)
                dropped.push_back(HitsOf(lists, clause));
        } else if (empty) {
            return; // a clause that holds nowhere
        } else {
            kept.push_back(HitsOf(lists, clause));
        }
    }
    if (kept.empty())
        return;
    std::vector<size_t> order(kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return kept[a].sentences.size() < kept[b].sentences.size(); });
    std::vector<int32_t> sentences = kept[order.front()].sentences;
    for (size_t k = 1; k < order.size() && !sentences.empty(); ++k)
        Filter(sentences, kept[order[k]].sentences, true);
    for (const ClauseHits& clause : dropped) {
        if (!sentences.empty())
            Filter(sentences, clause.sentences, false);
    }

    // Every occurrence of the words' lists in the hit sentences.
    std::vector<size_t> wordLists;
    for (const ListClause& clause : clauses) {
        if (!clause.negated && !clause.phrase)
            wordLists.insert(wordLists.end(), clause.terms.front().begin(), clause.terms.front().end());
    }
    std::sort(wordLists.begin(), wordLists.end());
    wordLists.erase(std::unique(wordLists.begin(), wordLists.end()), wordLists.end());
    std::vector<int32_t> occurrences(sentences.size(), 0);
    // Made for the first list far shorter than the hits, which would search them.
    std::optional<HitIndex> hitIndex;
    for (const size_t index : wordLists) {
        const PostingList& list = lists[index];
        int64_t inHits = 0;
        const auto count = [&](size_t hit, size_t item) {
            occurrences[hit] += list.counts[item];
            inHits += list.counts[item];
        };
        const bool searched = list.sentences.size() * kSearchFrom < sentences.size();
        if (searched && !hitIndex)
            hitIndex.emplace(sentences);
        if (searched && hitIndex->usable()) {
            for (size_t item = 0; item < list.sentences.size(); ++item) {
                if (const int64_t hit = hitIndex->Of(list.sentences[item]); hit >= 0)
                    count(size_t(hit), item);
            }
        } else {
            ForEachCommon(sentences, list.sentences, count);
        }
        if (inHits > 0)
            hits.forms[list.formId] += inHits;
    }
    // The phrases' occurrences that no word's list has counted already, each once.
    std::vector<const ClauseHits*> phrases;
    for (const ClauseHits& clause : kept) {
        if (clause.phrase)
            phrases.push_back(&clause);
    }
    if (!phrases.empty()) {
        std::vector<size_t> cursors(phrases.size(), 0);
        std::vector<Used> inSentence;
        for (size_t h = 0; h < sentences.size(); ++h) {
            inSentence.clear();
            for (size_t p = 0; p < phrases.size(); ++p) {
                const ClauseHits& phrase = *phrases[p];
                size_t& at = cursors[p];
                at = size_t(std::lower_bound(phrase.sentences.begin() + std::ptrdiff_t(at), phrase.sentences.end(),
                                sentences[h])
                    - phrase.sentences.begin());
                if (at < phrase.sentences.size() && phrase.sentences[at] == sentences[h])
                    inSentence.insert(inSentence.end(), phrase.used[at].begin(), phrase.used[at].end());
            }
            std::sort(inSentence.begin(), inSentence.end());
            inSentence.erase(std::unique(inSentence.begin(), inSentence.end()), inSentence.end());
            for (const Used& occurrence : inSentence) {
                if (std::binary_search(wordLists.begin(), wordLists.end(), occurrence.list))
                    continue;
                occurrences[h] += 1;
                hits.forms[lists[occurrence.list].formId] += 1;
            }
        }
    }
    hits.sentences = std::move(sentences);
    hits.occurrences = std::move(occurrences);
}
