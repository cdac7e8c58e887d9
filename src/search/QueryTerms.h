#pragma once

#include "search/QueryTree.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class WordLookup;

// Printed texts mostly drop the dots of ё: the search takes ё and е for one
// letter in both modes. The word with every ё made е.
QString YoFolded(QStringView word);

// Every spelling of a lower-cased word with each of its е and ё written
// either way, the word as given first; at most kMaxSpellings of them (a word
// with more е than that allows keeps the given spelling and the folded one).
QStringList YoSpellings(const QString& word);
inline constexpr int kMaxSpellings = 64;

// What the dictionary says a term stands for: the form ids of every spelling
// of the word (exact mode), or its initial-form id (any form; those of its
// other spellings when the word itself is not in the dictionary), or, for a
// prefix, the ids of every dictionary form that begins with one of its
// spellings. Sorted, no repeats.
struct TermIds {
    std::vector<int32_t> ids;
    bool inDictionary = false; // some spelling of the word is a dictionary word
    bool capped = false; // a prefix matched more than kMaxPrefixCandidates ids; the first are kept
};
TermIds DictionaryIds(const WordLookup& dictionary, const QueryTerm& term, bool exact);
// A prefix is searched for at most kMaxPrefixWords words that a database
// holds, picked from at most kMaxPrefixCandidates dictionary words.
inline constexpr int kMaxPrefixCandidates = 100000;
inline constexpr int kMaxPrefixWords = 5000;

// Whether a term is a dictionary word, as the found-words list tells it.
bool IsDictionaryTerm(const WordLookup& dictionary, const QueryTerm& term);

// Whether the words at `positions` (one ascending list per term of a phrase,
// positions or occurrence ids of one sentence) hold the phrase: a position of
// each term, in term order, each after the one before with at most `gap`
// positions between. `used`, when given, receives per term the positions that
// belong to such a chain.
bool PhraseHolds(const std::vector<std::vector<int32_t>>& positions, int gap,
    std::vector<std::vector<int32_t>>* used = nullptr);

// The text of the warning for a prefix whose expansion was cut.
QString PrefixCappedText(const QueryTerm& term);
