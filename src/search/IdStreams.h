#pragma once

#include "search/AscendingIntersection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Streams of strictly ascending sentence ids, combined the way a query tree
// asks: each node kind is one class that reads its children side by side and
// stops as soon as its reader stops asking, so the first page of hits reads
// only the rows that decide it.

// One word occurrence: its sentence, its occurrence id and its form id (0
// when the statement that gave it did not read the form).
struct Occurrence {
    int32_t sentence = 0;
    int32_t id = 0;
    int32_t form = 0;
};

// Sentence ids as IdStream gives them, each with the word occurrences that
// made it answer: what the totals of a line count.
class MatchStream : public IdStream {
public:
    // Appends the occurrences that answer in the sentence Next gave last;
    // a stream that reads sentence ids only appends none.
    virtual void AddMatches(std::vector<Occurrence>& matches) const { (void)matches; }
};

// Occurrences in (sentence, id) order.
class OccurrenceStream {
public:
    virtual ~OccurrenceStream() = default;
    virtual bool Next(Occurrence& occurrence) = 0;
};

// A word whose first occurrence is known before its rows are read (a word of
// a large prefix, found together with it in one step through the index): the
// first `Next` gives it without a statement; each of the next few is one step
// into the index (`after`: the word's first item after the one given, through
// a statement that all such words share); a reader that asks for more makes
// `open` give the word's own stream, which starts over and has the items
// given so far skipped. A union of many such words reads the rows of those
// that decide its first hits, and prepares statements only for the words it
// reads many rows of. The steps of all the words of a line come out of one
// budget (`stepsLeft`): a line that reads them far opens them soon. Item is
// a sentence id or an Occurrence.
template <class Stream, class Item> class HeadFirst final : public Stream {
public:
    using After = std::function<bool(const Item& last, Item& next)>;
    using Open = std::function<Stream*()>;
    static constexpr int kStepsBeforeOpening = 8;

    HeadFirst(const Item& head, int& stepsLeft, After after, Open open)
        : last_(head)
        , stepsLeft_(stepsLeft)
        , after_(std::move(after))
        , open_(std::move(open))
    {
    }
    bool Next(Item& item) override;

private:
    Item last_; // the item given last
    bool started_ = false;
    bool ended_ = false;
    int steps_ = 0;
    int& stepsLeft_;
    After after_;
    Open open_;
    Stream* rest_ = nullptr;
};
using HeadFirstStream = HeadFirst<MatchStream, int32_t>;
using HeadFirstOccurrences = HeadFirst<OccurrenceStream, Occurrence>;

// The ids any child gives, each once, with the matches of every child that gave it.
class UnionStream final : public MatchStream {
public:
    using Make = std::function<MatchStream*(size_t child)>;
    explicit UnionStream(std::vector<MatchStream*> children);
    // Children made only when their first id comes up (make(c) makes child c,
    // whose first id is firsts[c]): the words of a large prefix, most of which
    // a first page never reaches.
    UnionStream(std::vector<int32_t> firsts, Make make);
    bool Next(int32_t& id) override;
    void AddMatches(std::vector<Occurrence>& matches) const override;

private:
    std::vector<MatchStream*> children_;
    std::vector<int32_t> firsts_;
    Make make_;
    std::vector<std::pair<int32_t, size_t>> heap_; // (current id, child), smallest on top
    std::vector<Occurrence> matches_; // of the id given last
    bool started_ = false;
};

// The occurrences any child gives, in order.
class OccurrenceUnion final : public OccurrenceStream {
public:
    using Make = std::function<OccurrenceStream*(size_t child)>;
    explicit OccurrenceUnion(std::vector<OccurrenceStream*> children);
    // As UnionStream's: child c is made when its first occurrence comes up.
    OccurrenceUnion(std::vector<Occurrence> firsts, Make make);
    bool Next(Occurrence& occurrence) override;

private:
    struct Head {
        Occurrence occurrence;
        size_t child;
    };
    std::vector<OccurrenceStream*> children_;
    std::vector<Occurrence> firsts_;
    Make make_;
    std::vector<Head> heap_;
    bool started_ = false;
};

// The ids every child gives, with the matches of all of them.
class IntersectionStream final : public MatchStream {
public:
    explicit IntersectionStream(std::vector<MatchStream*> children)
        : children_(std::move(children))
    {
    }
    bool Next(int32_t& id) override;
    void AddMatches(std::vector<Occurrence>& matches) const override;

private:
    std::vector<MatchStream*> children_;
};

// The ids of `kept` that `dropped` does not give, with the matches of `kept`.
class ExceptStream final : public MatchStream {
public:
    ExceptStream(MatchStream& kept, IdStream& dropped)
        : kept_(kept)
        , dropped_(dropped)
    {
    }
    bool Next(int32_t& id) override;
    void AddMatches(std::vector<Occurrence>& matches) const override { kept_.AddMatches(matches); }

private:
    MatchStream& kept_;
    IdStream& dropped_;
    bool droppedEnded_ = false;
    bool droppedRead_ = false;
    int32_t droppedId_ = 0;
};

// The ids of `child` that a check of the sentence itself lets through, with
// the child's matches. A failing check ends the stream (its owner keeps the reason).
class CheckedStream final : public MatchStream {
public:
    enum class Verdict { Holds, Fails, Error };
    using Check = std::function<Verdict(int32_t id)>;
    CheckedStream(MatchStream& child, Check check)
        : child_(child)
        , check_(std::move(check))
    {
    }
    bool Next(int32_t& id) override;
    void AddMatches(std::vector<Occurrence>& matches) const override { child_.AddMatches(matches); }

private:
    MatchStream& child_;
    Check check_;
    bool failed_ = false;
};

// The sentences where the terms' occurrences hold a phrase (see PhraseHolds):
// occurrence ids are consecutive in text order within a sentence. Its matches
// are the occurrences that stand as the phrase asks.
class PhraseStream final : public MatchStream {
public:
    PhraseStream(std::vector<OccurrenceStream*> terms, int gap);
    bool Next(int32_t& id) override;
    void AddMatches(std::vector<Occurrence>& matches) const override;

private:
    bool Advance(size_t term, int32_t sentence);
    void Collect(size_t term, int32_t sentence);

    std::vector<OccurrenceStream*> terms_;
    const int gap_;
    std::vector<Occurrence> heads_;
    std::vector<bool> ended_;
    std::vector<std::vector<int32_t>> positions_;
    std::vector<std::vector<Occurrence>> occurrences_; // per term, in the current sentence
    std::vector<std::vector<int32_t>> used_; // per term, the positions of a phrase
    bool started_ = false;
};

// The sentences of one stream of occurrences, each with all its occurrences there.
class OccurrenceSentences final : public MatchStream {
public:
    explicit OccurrenceSentences(OccurrenceStream& occurrences)
        : occurrences_(occurrences)
    {
    }
    bool Next(int32_t& id) override;
    void AddMatches(std::vector<Occurrence>& matches) const override
    {
        matches.insert(matches.end(), current_.begin(), current_.end());
    }

private:
    OccurrenceStream& occurrences_;
    Occurrence head_;
    bool started_ = false;
    bool ended_ = false;
    std::vector<Occurrence> current_;
};
