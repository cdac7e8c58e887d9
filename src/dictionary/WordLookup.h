#pragma once

#include "common/DictionaryVersion.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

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
    // Writes into `texts` the written form of each key that is a form id of
    // the dictionary (of a form written several ways, the least spelling, as
    // the texts compare); other keys keep their values. Every form is read,
    // so it is asked once for many ids. Does nothing unless overridden.
    virtual void FindFormTexts(QHash<int32_t, QString>& texts) const;
};
