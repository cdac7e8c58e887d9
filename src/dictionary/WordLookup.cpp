#include "dictionary/WordLookup.h"

#include "dictionary/WORDS_CHECKER.h"

void WordLookup::VisitPrefix(QStringView, const PrefixVisitor&) const
{
}

bool CheckerLookup::IsReady() const
{
    return dictionary_.IsReady();
}

bool CheckerLookup::Find(QStringView word, int32_t& id, int32_t& initformId) const
{
    return dictionary_.Find(word, id, initformId);
}

// The words are in ordinal order, so those that begin with the prefix are one
// run that starts at the first word not below it.
void CheckerLookup::VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const
{
    const WORDS_CHECKER& words = dictionary_;
    if (!words.IsReady() || prefix.isEmpty())
        return;
    int32_t low = 0;
    int32_t high = words.count;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (QStringView(words.WordAt(mid)).compare(prefix) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    for (int32_t i = low; i < words.count && words.WordAt(i).startsWith(prefix); ++i) {
        if (!visit(words.ids[i], words.initform_ids[i]))
            return;
    }
}

DictionaryVersion CheckerLookup::version() const
{
    return dictionary_.version;
}
