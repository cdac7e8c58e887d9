#include "dictionary/WordLookup.h"

#include "dictionary/WORDS_CHECKER.h"

bool CheckerLookup::IsReady() const
{
    return dictionary_.IsReady();
}

bool CheckerLookup::Find(QStringView word, int32_t& id, int32_t& initformId) const
{
    return dictionary_.Find(word, id, initformId);
}

DictionaryVersion CheckerLookup::version() const
{
    return dictionary_.version;
}
