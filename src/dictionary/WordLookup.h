#pragma once

#include "common/DictionaryVersion.h"

#include <QStringView>
#include <cstdint>
#include <functional>

class WORDS_CHECKER;

// Where the search looks a word form up: the dictionary in memory, or forms.db
// itself for a single console search. Both answer as WORDS_CHECKER::Find does.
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
};

// The in-memory dictionary as a WordLookup; it must outlive this object.
class CheckerLookup final : public WordLookup {
public:
    explicit CheckerLookup(const WORDS_CHECKER& dictionary)
        : dictionary_(dictionary)
    {
    }
    bool IsReady() const override;
    bool Find(QStringView word, int32_t& id, int32_t& initformId) const override;
    DictionaryVersion version() const override;
    void VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const override;

private:
    const WORDS_CHECKER& dictionary_;
};
