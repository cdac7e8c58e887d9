#pragma once

#include "common/Status.h"
#include "indexing/UnknownWords.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class SqliteDatabase;
class WORDS_CHECKER;

// What the dictionary said about one word; remembered for the run.
struct WordIds {
    int32_t id = 0;
    int32_t initformId = 0;
    bool found = false; // false: the word is not indexed
};

// The form ids of the words a run indexes, each distinct word looked up once
// per run. A word the dictionary lacks gets its id from unknown_words, unless
// the run indexes dictionary words only. One run's connection, one thread.
class WordIdCache {
public:
    WordIdCache(const WORDS_CHECKER* dictionary, bool dictionaryWordsOnly);

    // The words of sentences [first, end) that are indexed, at most wordLimit
    // of each sentence, looked up; the words past the limit are added to
    // wordsPastLimit. They are then read through windowWords(), windowSizes() and Ids().
    void Collect(
        const QStringList& sentences, qsizetype first, qsizetype end, int wordLimit, int& wordsPastLimit);
    // The words collected, sentence after sentence, as indexes for Ids().
    const std::vector<int32_t>& windowWords() const { return windowWords_; }
    // How many of windowWords() each sentence has.
    const std::vector<int32_t>& windowSizes() const { return windowSizes_; }
    const WordIds& Ids(int32_t index) const { return lookups_[size_t(index)]; }

    // Under the import lock, before a file's words are looked up: the words
    // outside the dictionary that other runs stored since. Fails with the
    // reason explained.
    Status RefreshUnknownWords(SqliteDatabase& db);
    // The file's new words outside the dictionary, stored before the shell
    // runs. When they cannot be (a full disk), the ids handed out were never
    // stored: every word remembered is forgotten. Fails with the reason explained.
    Status StoreUnknownWords(SqliteDatabase& db);

private:
    void Bound();
    void LookUp(const QString& word, WordIds& ids);
    void Forget();

    const WORDS_CHECKER* dictionary_;
    const bool dictionaryWordsOnly_;
    // What the dictionary said of each distinct word met in this run (at most
    // kWordCacheLimit of them).
    QHash<QString, int32_t> wordIndexes_;
    std::vector<WordIds> lookups_;
    UnknownWords unknownWords_; // the ids of the words the dictionary lacks
    QStringList words_; // of the sentence at hand
    // The words looked at in the batch of sentences at hand, sentence by sentence.
    std::vector<int32_t> windowWords_;
    std::vector<int32_t> windowSizes_;
};
