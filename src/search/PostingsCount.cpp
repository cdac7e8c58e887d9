#include "search/PostingsCount.h"

#include <algorithm>
#include <iterator>

namespace {

// A list far longer than the other side is searched, not walked.
constexpr size_t kSearchFrom = 16;

std::vector<int32_t> SentencesOf(const std::vector<PostingList>& lists, const std::vector<size_t>& clause)
{
    if (clause.size() == 1)
        return lists[clause.front()].sentences;
    std::vector<int32_t> sentences;
    for (const size_t list : clause)
        sentences.insert(sentences.end(), lists[list].sentences.begin(), lists[list].sentences.end());
    std::sort(sentences.begin(), sentences.end());
    sentences.erase(std::unique(sentences.begin(), sentences.end()), sentences.end());
    return sentences;
}

// Keeps in `kept` the ids `other` holds (or, with `holds` false, lacks).
void Filter(std::vector<int32_t>& kept, const std::vector<int32_t>& other, bool holds)
{
    size_t out = 0;
    auto at = other.begin();
    const bool search = kept.size() * kSearchFrom < other.size();
    for (const int32_t id : kept) {
        at = search ? std::lower_bound(at, other.end(), id) : std::find_if(at, other.end(), [id](int32_t o) {
            return o >= id;
        });
        if ((at != other.end() && *at == id) == holds)
            kept[out++] = id;
    }
    kept.resize(out);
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

} // namespace

void CountFromPostings(const std::vector<PostingList>& lists, const std::vector<std::vector<size_t>>& kept,
    const std::vector<std::vector<size_t>>& dropped, LineHits& hits)
{
    hits = LineHits();
    if (kept.empty())
        return;
    std::vector<std::vector<int32_t>> clauses;
    for (const std::vector<size_t>& clause : kept) {
        if (clause.empty())
            return; // a clause that holds nowhere
        clauses.push_back(SentencesOf(lists, clause));
    }
    std::sort(clauses.begin(), clauses.end(),
        [](const std::vector<int32_t>& a, const std::vector<int32_t>& b) { return a.size() < b.size(); });
    std::vector<int32_t> sentences = std::move(clauses.front());
    for (size_t c = 1; c < clauses.size() && !sentences.empty(); ++c)
        Filter(sentences, clauses[c], true);
    for (const std::vector<size_t>& clause : dropped) {
        if (!clause.empty() && !sentences.empty())
            Filter(sentences, SentencesOf(lists, clause), false);
    }

    std::vector<size_t> counted;
    for (const std::vector<size_t>& clause : kept)
        counted.insert(counted.end(), clause.begin(), clause.end());
    std::sort(counted.begin(), counted.end());
    counted.erase(std::unique(counted.begin(), counted.end()), counted.end());
    std::vector<int32_t> occurrences(sentences.size(), 0);
    for (const size_t index : counted) {
        const PostingList& list = lists[index];
        int64_t inHits = 0;
        // Walks the shorter side, finding its ids in the other.
        ForEachCommon(sentences, list.sentences, [&](size_t hit, size_t item) {
            occurrences[hit] += list.counts[item];
            inHits += list.counts[item];
        });
        if (inHits > 0)
            hits.forms[list.formId] += inHits;
    }
    hits.sentences = std::move(sentences);
    hits.occurrences = std::move(occurrences);
}
