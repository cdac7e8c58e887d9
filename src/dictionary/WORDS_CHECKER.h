#pragma once

#include "common/DictionaryVersion.h"
#include "dictionary/WordLookup.h"

#include <QStringView>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The in-memory word-form dictionary: words in ascending ordinal (UTF-16 code
// unit) order in one text buffer, with three parallel integer arrays.
// Written only by the loader thread; read by any thread once ready is true
// (the loader stores ready with release, readers load it with acquire).
class WORDS_CHECKER final : public WordLookup {
public:
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t used = 0;
    std::unique_ptr<int32_t[]> offsets;
    std::unique_ptr<int32_t[]> initform_ids;
    std::unique_ptr<int32_t[]> ids;
    std::unique_ptr<char16_t[]> text;
    int32_t textCapacity = 0;
    std::atomic<bool> ready { false };
    // What forms.db's meta says; set by the loader before ready.
    DictionaryVersion dictionaryVersion;

    // Frees the arrays and allocates them for entries and textUnits code units.
    void Allocate(int32_t entries, int32_t textUnits);
    // Appends one entry; returns false (and stores nothing) when either
    // capacity would be exceeded.
    bool Add(int32_t id, QStringView word, int32_t initformId);
    // Add for a loader that decodes a word straight into the text buffer, with
    // no copy in between: write(destination) stores at most maxUnits code units
    // there and returns how many it stored. Returns false (and stores nothing)
    // when an entry or maxUnits code units and a terminator would not fit.
    template <class Write> bool AddWritten(int32_t id, int32_t maxUnits, int32_t initformId, Write&& write);
    // Has the system map the next entries and textUnits code units of the
    // arrays now, in one call per array, instead of a page fault every 4 KiB
    // as Add reaches them. Only a hint; the arrays are unchanged.
    void PrepareNext(int32_t entries, int32_t textUnits);
    // Binary search probing both ends first; on success writes the entry's form
    // id and initial-form id; on failure leaves both untouched.
    bool Find(QStringView key, int32_t& id, int32_t& initformId) const override;

    bool IsReady() const override { return ready.load(std::memory_order_acquire); }
    DictionaryVersion version() const override { return dictionaryVersion; }
    void VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const override;
    void MarkPrefixIds(const QStringList& prefixes, bool initforms, IdBits& marked) const override;
    void FindFormTexts(QHash<int32_t, QString>& texts) const override;
    DictionaryForms Forms() const override;
    bool SpellingsOf(
        const std::vector<int32_t>& initforms, std::vector<QStringView>& spellings) const override;
    void SetReady() { ready.store(true, std::memory_order_release); }

    QStringView WordAt(int32_t index) const
    {
        const int32_t begin = offsets[index];
        const int32_t end = index + 1 < count ? offsets[index + 1] : used;
        return QStringView(text.get() + begin, end - begin - 1);
    }

private:
    // The entries [begin, end) of the words that begin with prefix.
    std::pair<int32_t, int32_t> PrefixEntries(QStringView prefix) const;
    // The entry of each form id (its first), made at the first FindFormTexts:
    // the counts of a search name hundreds of forms, each of which would
    // otherwise cost a pass over the whole dictionary. Empty when the ids are
    // too sparse for an array; FindFormTexts then walks the entries.
    const std::vector<int32_t>& EntriesById() const;
    mutable std::mutex entriesByIdMutex_;
    mutable std::vector<int32_t> entriesById_;
    mutable bool entriesByIdMade_ = false;
    // The entries in ascending order of their initial-form ids (in entry
    // order within one), made at the first SpellingsOf: the forms of a word
    // of a query, which are found nowhere else without a walk through all
    // three million. Empty when the ids are negative or too sparse for the
    // counting that sorts them; SpellingsOf then lists none.
    const std::vector<int32_t>& EntriesByInitform() const;
    mutable std::mutex entriesByInitformMutex_;
    mutable std::vector<int32_t> entriesByInitform_;
    mutable bool entriesByInitformMade_ = false;
};

template <class Write>
bool WORDS_CHECKER::AddWritten(int32_t id, int32_t maxUnits, int32_t initformId, Write&& write)
{
    if (count >= capacity || maxUnits < 0 || maxUnits >= textCapacity - used)
        return false;
    char16_t* destination = text.get() + used;
    const int32_t units = int32_t(write(destination));
    destination[units] = 0;
    offsets[count] = used;
    ids[count] = id;
    initform_ids[count] = initformId;
    ++count;
    used += units + 1;
    return true;
}
