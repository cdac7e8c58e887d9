/*
 * Pull-based merging of ascending sentence ids and word occurrences: a reader calls Next on the
 * outermost stream, which asks its children only for as much as the next answer needs. Most of the
 * state is one head per child, read ahead and kept between calls, so the children must give their
 * items in ascending order. AddMatches speaks of the id that Next gave last, and so has to be
 * called before Next is called again. Children are held by plain pointer or reference and are not
 * deleted here, so their owner must keep them alive as long as the stream.
 */
#include "search/IdStreams.h"

#include "search/QueryTerms.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// The standard heap functions put the largest item on top; comparing with greater turns that
// round, so the smallest id is at the front, and equal ids come out by child index.
constexpr auto kLater = std::greater<std::pair<int32_t, size_t>>();

// The order of the items of a stream.
int64_t Order(int32_t id)
{
    return id;
}

// The form takes no part: two occurrences with the same sentence and id rank as equal.
std::pair<int32_t, int32_t> Order(const Occurrence& occurrence)
{
    return { occurrence.sentence, occurrence.id };
}

} // namespace

UnionStream::UnionStream(std::vector<MatchStream*> children)
    : children_(std::move(children))
{
}

// The size of `firsts` is read before it is moved from, because children_ is declared ahead of
// firsts_ in the class; swapping the two members would break this.
UnionStream::UnionStream(std::vector<int32_t> firsts, Make make)
    : children_(firsts.size(), nullptr)
    , firsts_(std::move(firsts))
    , make_(std::move(make))
{
}

// Every child at the smallest id gives its matches and moves on.
bool UnionStream::Next(int32_t& id)
{
    if (!started_) {
        started_ = true;
        for (size_t c = 0; c < children_.size(); ++c) {
            // With make_ the heap is filled from the known first ids alone, so no child is made or
            // read yet.
            if (make_)
                heap_.emplace_back(firsts_[c], c);
            else if (int32_t first = 0; children_[c]->Next(first))
                heap_.emplace_back(first, c);
        }
        std::make_heap(heap_.begin(), heap_.end(), kLater);
    }
    if (heap_.empty())
        return false;
    matches_.clear();
    id = heap_.front().first;
    // Children giving 3, 7 and 3, 5 are both popped for id 3 and go back with 7 and 5, so the next
    // call gives 5.
    while (!heap_.empty() && heap_.front().first == id) {
        std::pop_heap(heap_.begin(), heap_.end(), kLater);
        const size_t child = heap_.back().second;
        heap_.pop_back();
        if (!children_[child]) {
            children_[child] = make_(child);
            if (int32_t first = 0; !children_[child]->Next(first))
                continue; // gives firsts_[child], which is `id`
        }
        // The matches must be taken before the child's Next below, which moves it off this id.
        children_[child]->AddMatches(matches_);
        // A child that repeats an id gives it once with the others.
        int32_t next = 0;
        bool more = children_[child]->Next(next);
        while (more && next == id) {
            children_[child]->AddMatches(matches_);
            more = children_[child]->Next(next);
        }
        if (more) {
            heap_.emplace_back(next, child);
            std::push_heap(heap_.begin(), heap_.end(), kLater);
        }
    }
    return true;
}

void UnionStream::AddMatches(std::vector<Occurrence>& matches) const
{
    matches.insert(matches.end(), matches_.begin(), matches_.end());
}

// Gives the known head first, then single steps through after_, then the opened stream for good.
template <class Stream, class Item> bool HeadFirst<Stream, Item>::Next(Item& item)
{
    if (!started_) {
        started_ = true;
        item = last_;
        return true;
    }
    if (ended_)
        return false;
    // Both limits count: this word's own steps, and the budget taken by reference, which other
    // streams can use up too.
    if (!rest_ && steps_ < kStepsBeforeOpening && stepsLeft_ > 0) {
        ++steps_;
        --stepsLeft_;
        ended_ = !after_(last_, item);
    } else {
        if (!rest_)
            rest_ = open_();
        ended_ = !rest_;
        // The opened stream starts over, so items up to the last one given are passed by: after 4
        // and 9 were given, a stream of 4, 9, 12 continues with 12.
        while (!ended_) {
            ended_ = !rest_->Next(item);
            if (!ended_ && Order(item) > Order(last_))
                break;
        }
    }
    if (!ended_)
        last_ = item;
    return !ended_;
}

// The body of Next is visible only in this source file, so each pairing used elsewhere needs its
// instantiation here.
template class HeadFirst<MatchStream, int32_t>;
template class HeadFirst<OccurrenceStream, Occurrence>;

OccurrenceUnion::OccurrenceUnion(std::vector<OccurrenceStream*> children)
    : children_(std::move(children))
{
}

OccurrenceUnion::OccurrenceUnion(std::vector<Occurrence> firsts, Make make)
    : children_(firsts.size(), nullptr)
    , firsts_(std::move(firsts))
    , make_(std::move(make))
{
}

// Gives one head per call and, unlike UnionStream, does not merge equal items: an occurrence held
// by two children comes out twice.
bool OccurrenceUnion::Next(Occurrence& occurrence)
{
    const auto later = [](const Head& a, const Head& b) {
        return std::pair(a.occurrence.sentence, a.occurrence.id)
            > std::pair(b.occurrence.sentence, b.occurrence.id);
    };
    if (!started_) {
        started_ = true;
        for (size_t c = 0; c < children_.size(); ++c) {
            if (make_)
                heap_.push_back({ firsts_[c], c });
            else if (Occurrence first; children_[c]->Next(first))
                heap_.push_back({ first, c });
        }
        std::make_heap(heap_.begin(), heap_.end(), later);
    }
    if (heap_.empty())
        return false;
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const Head head = heap_.back();
    heap_.pop_back();
    occurrence = head.occurrence;
    if (!children_[head.child]) {
        children_[head.child] = make_(head.child);
        Occurrence first; // firsts_[head.child], given now
        children_[head.child]->Next(first);
    }
    if (Occurrence next; children_[head.child]->Next(next)) {
        heap_.push_back({ next, head.child });
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    return true;
}

// Each child moves on only while it is below the largest id seen: the same
// walk as IntersectAscending, one hit at a time. The child that set the
// target is the last one asked again.
bool IntersectionStream::Next(int32_t& id)
{
    const size_t n = children_.size();
    int32_t target = 0;
    if (n == 0 || !children_[0]->Next(target))
        return false;
    // With children 2, 5, 9 and 5, 9 the target starts at 2, the second child raises it to 5, and
    // the first then agrees. A single child never enters the loop.
    for (size_t agreeing = 1, c = 1 % n; agreeing < n; c = (c + 1) % n) {
        int32_t current = 0;
        do {
            if (!children_[c]->Next(current))
                return false;
        } while (current < target);
        if (current == target) {
            ++agreeing;
        } else {
            target = current;
            agreeing = 1;
        }
    }
    id = target;
    return true;
}

void IntersectionStream::AddMatches(std::vector<Occurrence>& matches) const
{
    for (const MatchStream* child : children_)
        child->AddMatches(matches);
}

bool ExceptStream::Next(int32_t& id)
{
    while (kept_.Next(id)) {
        // droppedId_ stays between calls, as one dropped id may lie beyond several kept ones;
        // droppedRead_ tells its initial 0 from an id really read.
        while (!droppedEnded_ && (!droppedRead_ || droppedId_ < id)) {
            droppedRead_ = true;
            droppedEnded_ = !dropped_.Next(droppedId_);
        }
        if (droppedEnded_ || droppedId_ != id)
            return true;
    }
    return false;
}

bool CheckedStream::Next(int32_t& id)
{
    while (!failed_ && child_.Next(id)) {
        const Verdict verdict = check_(id);
        if (verdict == Verdict::Holds)
            return true;
        // An error is remembered, so later calls give nothing and do not touch the child again.
        failed_ = verdict == Verdict::Error;
    }
    return false;
}

PhraseStream::PhraseStream(std::vector<OccurrenceStream*> terms, int gap)
    : terms_(std::move(terms))
    , gap_(gap)
    , heads_(terms_.size())
    , ended_(terms_.size(), false)
    , positions_(terms_.size())
    , occurrences_(terms_.size())
{
}

// Moves a term's head to its first occurrence in `sentence` or after; false when it ends.
bool PhraseStream::Advance(size_t term, int32_t sentence)
{
    while (!ended_[term] && heads_[term].sentence < sentence)
        ended_[term] = !terms_[term]->Next(heads_[term]);
    return !ended_[term];
}

// The term's occurrences in `sentence` (its head is there), leaving the head after them.
void PhraseStream::Collect(size_t term, int32_t sentence)
{
    positions_[term].clear();
    occurrences_[term].clear();
    while (!ended_[term] && heads_[term].sentence == sentence) {
        positions_[term].push_back(heads_[term].id);
        occurrences_[term].push_back(heads_[term]);
        ended_[term] = !terms_[term]->Next(heads_[term]);
    }
}

bool PhraseStream::Next(int32_t& id)
{
    if (terms_.empty())
        return false;
    if (!started_) {
        started_ = true;
        for (size_t t = 0; t < terms_.size(); ++t)
            ended_[t] = !terms_[t]->Next(heads_[t]);
    }
    for (;;) {
        int32_t sentence = INT32_MIN;
        for (size_t t = 0; t < terms_.size(); ++t) {
            if (ended_[t])
                return false;
            // No sentence before the furthest head can hold all terms. With heads at 3, 8 and 5
            // the target is 8; if the third term then lands on 10, the next round aims at 10.
            sentence = std::max(sentence, heads_[t].sentence);
        }
        bool together = true;
        for (size_t t = 0; t < terms_.size(); ++t) {
            if (!Advance(t, sentence))
                return false;
            together = together && heads_[t].sentence == sentence;
        }
        if (!together)
            continue;
        // Collecting moves every head past this sentence, so a failed phrase leads on to later
        // ones. A term that ends here still counts for this sentence; the end is noticed in the
        // next round.
        for (size_t t = 0; t < terms_.size(); ++t)
            Collect(t, sentence);
        if (PhraseHolds(positions_, gap_, &used_)) {
            id = sentence;
            return true;
        }
    }
}

// The used positions of a term are a subset of its positions, both ascending.
void PhraseStream::AddMatches(std::vector<Occurrence>& matches) const
{
    for (size_t t = 0; t < used_.size(); ++t) {
        auto occurrence = occurrences_[t].begin();
        for (const int32_t position : used_[t]) {
            // The iterator is not reset between positions, which makes this one pass over the
            // term's occurrences.
            while (occurrence != occurrences_[t].end() && occurrence->id < position)
                ++occurrence;
            if (occurrence != occurrences_[t].end() && occurrence->id == position)
                matches.push_back(*occurrence);
        }
    }
}

bool OccurrenceSentences::Next(int32_t& id)
{
    if (!started_) {
        started_ = true;
        ended_ = !occurrences_.Next(head_);
    }
    if (ended_)
        return false;
    current_.clear();
    id = head_.sentence;
    // Reading stops at the first occurrence of another sentence, which stays in head_ to open the
    // next call.
    while (!ended_ && head_.sentence == id) {
        current_.push_back(head_);
        ended_ = !occurrences_.Next(head_);
    }
    return true;
}
