#include "indexing/WordIdCache.h"

#include "database/SqliteReason.h"
#include "dictionary/WORDS_CHECKER.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <algorithm>
#include <utility>

namespace {

// Distinct words the run remembers (numbers and unknown words among them);
// about 100 bytes each. Past this the cache starts again.
constexpr size_t kWordCacheLimit = 1 << 19;

} // namespace

WordIdCache::WordIdCache(const WORDS_CHECKER* dictionary, bool dictionaryWordsOnly)
    : dictionary_(dictionary)
    , dictionaryWordsOnly_(dictionaryWordsOnly)
{
}

// A text repeats its words, so each distinct word is searched once per run;
// the new ones are searched in sorted order, where neighbouring keys share
// most of their search path and the dictionary's probes stay in the cache
// (several times faster than text order). Find gives the same answers in any order.
void WordIdCache::Collect(
    const QStringList& sentences, qsizetype first, qsizetype end, int wordLimit, int& wordsPastLimit)
{
    Bound();
    windowWords_.clear();
    windowSizes_.clear();
    std::vector<std::pair<QString, int32_t>> unseen;
    for (qsizetype s = first; s < end; ++s) {
        SplitWords(LowerCase(sentences.at(s)), words_, kMaxWordLength);
        const int words = int(words_.size());
        const int window = std::min(words, wordLimit);
        wordsPastLimit += words - window;
        for (int i = 0; i < window; ++i) {
            auto known = wordIndexes_.constFind(words_[i]);
            if (known == wordIndexes_.cend()) {
                const auto index = int32_t(lookups_.size());
                lookups_.emplace_back();
                known = wordIndexes_.insert(words_[i], index);
                unseen.emplace_back(words_[i], index);
            }
            windowWords_.push_back(*known);
        }
        windowSizes_.push_back(window);
    }
    std::sort(unseen.begin(), unseen.end());
    for (const auto& [word, index] : unseen)
        LookUp(word, lookups_[size_t(index)]);
}

// Forgets every remembered word once there are too many. Find answers the
// same each time, so forgetting costs lookups, never a different result.
void WordIdCache::Bound()
{
    if (lookups_.size() >= kWordCacheLimit)
        Forget();
}

void WordIdCache::Forget()
{
    wordIndexes_.clear();
    lookups_.clear();
}

void WordIdCache::LookUp(const QString& word, WordIds& ids)
{
    ids.found = dictionary_ && dictionary_->Find(word, ids.id, ids.initformId);
    if (ids.found || dictionaryWordsOnly_)
        return;
    ids.id = ids.initformId = unknownWords_.IdOf(word);
    ids.found = true;
}

Status WordIdCache::RefreshUnknownWords(SqliteDatabase& db)
{
    if (dictionaryWordsOnly_)
        return Status::Ok();
    const Status read = unknownWords_.Refresh(db);
    return read.ok() ? read : Status::Failed(ExplainSqliteReason(read.message()));
}

Status WordIdCache::StoreUnknownWords(SqliteDatabase& db)
{
    const Status stored = unknownWords_.StoreNew(db);
    if (stored.ok())
        return stored;
    Forget();
    return Status::Failed(ExplainSqliteReason(stored.message()));
}
