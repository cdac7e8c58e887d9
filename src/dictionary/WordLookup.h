#pragma once

#include "common/DictionaryForms.h"
#include "common/DictionaryVersion.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// A set of ids over their span, one bit each: the candidates of a prefix,
// which may be tens of thousands, tested one by one as a database names them.
struct IdBits {
    int32_t low = 0; // the id of the first bit
    int32_t high = -1; // the last id; below low: empty
    size_t count = 0; // ids set
    bool tooWide = false; // a span of more than kMaxSpan ids holds no bits; use a list
    std::vector<uint64_t> bits;
    static constexpr int64_t kMaxSpan = int64_t(1) << 28;

    // Makes the set empty over [from, to].
    void Span(int32_t from, int32_t to);
    // Makes the set the ids column[i] of the entries i of every run
    // [begin, end), over their span: a prefix's tens of thousands of
    // candidates, read straight from the dictionary's arrays.
    void SetRuns(const int32_t* column, const std::vector<std::pair<int32_t, int32_t>>& runs);
    // Sets an id within the span.
    void Set(int32_t id)
    {
        if (tooWide)
            return;
        uint64_t& word = bits[size_t(int64_t(id) - low) / 64];
        const uint64_t bit = uint64_t(1) << (size_t(int64_t(id) - low) % 64);
        count += (word & bit) ? 0 : 1;
        word |= bit;
    }
    bool Has(int32_t id) const
    {
        return !tooWide && id >= low && id <= high && (bits[size_t(int64_t(id) - low) / 64] >> (size_t(int64_t(id) - low) % 64)) & 1;
    }
    // The first and last set ids of each group of set ids that lies more than
    // `gap` ids from the next, in order: the ranges worth asking a database
    // for when a few ids lie far from the rest. Empty when none is set.
    std::vector<std::pair<int32_t, int32_t>> Clusters(int64_t gap) const;
};

// Where the search looks a word form up: the dictionary in memory
// (WORDS_CHECKER), or forms.db itself for a single console search (FormsDbLookup).
class WordLookup {
public:
    virtual ~WordLookup() = default;
    virtual bool IsReady() const = 0;
    // On success writes the form id and the initial-form id; on failure leaves both untouched.
    virtual bool Find(QStringView word, int32_t& id, int32_t& initformId) const = 0;
    virtual DictionaryVersion version() const = 0;
    // Calls visit(form id, initial-form id) for the dictionary words that
    // begin with prefix, in word order, until it returns false. Does nothing
    // unless overridden.
    using PrefixVisitor = std::function<bool(int32_t id, int32_t initformId)>;
    virtual void VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const;
    // The form ids (with `initforms`, the initial-form ids) of the words that
    // begin with any of the prefixes. Walks VisitPrefix unless overridden.
    virtual void MarkPrefixIds(const QStringList& prefixes, bool initforms, IdBits& marked) const;
    // Writes into `texts` the written form of each key that is a form id of
    // the dictionary (of a form written several ways, the least spelling, as
    // the texts compare); other keys keep their values. Every form is read,
    // so it is asked once for many ids. Does nothing unless overridden.
    virtual void FindFormTexts(QHash<int32_t, QString>& texts) const;
    // Every form with its spelling, through a view of the dictionary that
    // must not outlive it. Lists none unless overridden.
    virtual DictionaryForms Forms() const { return { version(), {} }; }
    // Appends every spelling whose look-up (Find) gives one of `initforms`
    // (ascending), as views of the dictionary that must not outlive it: the
    // words any-form highlighting marks for a word of the query, so that a
    // sentence's words need not be looked up one by one. A spelling may come
    // twice. False, with nothing appended, when the dictionary cannot list
    // them without a walk through all its forms (the default).
    virtual bool SpellingsOf(const std::vector<int32_t>& initforms, std::vector<QStringView>& spellings) const
    {
        (void)initforms;
        (void)spellings;
        return false;
    }
};
