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
// run: from the first word not below it to the first word after it that does
// not begin so. Both ends are found by halving, so the run's texts are not read.
void CheckerLookup::VisitPrefix(QStringView prefix, const PrefixVisitor& visit) const
{
    const WORDS_CHECKER& words = dictionary_;
    if (!words.IsReady() || prefix.isEmpty())
        return;
    const auto firstWhere = [&](auto&& after) {
        int32_t low = 0;
        int32_t high = words.count;
        while (low < high) {
            const int32_t mid = low + (high - low) / 2;
            if (after(words.WordAt(mid)))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    const int32_t begin = firstWhere([&](QStringView word) { return word.compare(prefix) < 0; });
    const int32_t end
        = firstWhere([&](QStringView word) { return word.compare(prefix) < 0 || word.startsWith(prefix); });
    for (int32_t i = begin; i < end; ++i) {
        if (!visit(words.ids[i], words.initform_ids[i]))
            return;
    }
}

DictionaryVersion CheckerLookup::version() const
{
    return dictionary_.version;
}
