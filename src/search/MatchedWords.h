#pragma once

#include "dictionary/WordLookup.h"
#include "search/QueryTree.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

class WordLookup;

// Where a word stands in a text, in UTF-16 code units.
struct WordSpan {
    qsizetype position = 0;
    qsizetype length = 0;

    bool operator==(const WordSpan&) const = default;
};

// The spans of the words that SplitWords(text, words, maxLen) gives, in the
// same order: runs of non-separators, those longer than maxLen left out.
// FoldWord of a span's text is the word SplitWords gives.
QList<WordSpan> WordSpans(QStringView text, int maxLen);

// A word of a hit sentence that answers a word of the query line, as the
// sentence has it.
struct MatchedWord {
    WordSpan span;
    QString text;

    bool operator==(const MatchedWord&) const = default;
};

// The words of the sentence, cut as indexing cuts them (LowerCase, then words
// of at most kMaxWordLength units), that the search matched for this query
// line, read through the line's query tree (QueryTree.h): the words that
// answer a word or prefix of the line, and the words of a phrase only where
// they stand as the phrase asks; words after a minus are never marked. A word
// answers in exact mode when it is spelled the same (ё and е one letter),
// otherwise when its initial-form id is one of the query word's; a word
// outside the dictionary is its own only form. In sentence order, every occurrence.
QList<MatchedWord> MatchedWords(
    const QString& sentence, const QString& queryLine, const WordLookup& dictionary, bool exact);

// MatchedWords for many sentences of one query line: the line is parsed and
// its words looked up once. The dictionary must outlive it; one thread at a
// time uses it.
class LineMatcher {
public:
    // What InitformOf gives a word outside the dictionary.
    static constexpr int32_t kNotFound = INT32_MIN;
    // Any-form mode: writes the initial-form ids of the sentence's words (as
    // Match cuts them, in this order) as its database stores them, a word
    // outside the dictionary with a negative id, and returns true; false when
    // they cannot be told, and Match then looks the words up itself. The
    // words may share Match's copy of the sentence: they are not to be kept.
    using StoredInitforms = std::function<bool(const QStringList& words, std::vector<int32_t>& initforms)>;

    LineMatcher(const QueryTree& tree, const WordLookup& dictionary, bool exact);
    QList<MatchedWord> Match(const QString& sentence, const StoredInitforms& stored = {}) const;
    // The initial-form id the dictionary gives the word, or kNotFound.
    int32_t InitformOf(QStringView word) const;
    // Any-form mode: the initial-form ids of the dictionary's forms that begin
    // with the prefix term `text` (MarkPrefixIds), when they were marked; null otherwise.
    const IdBits* PrefixBits(const QString& text) const;

private:
    struct Term {
        QueryTerm term;
        QString folded; // ё made е
        std::vector<int32_t> ids; // the dictionary's ids of the term (any-form mode)
        IdBits bits; // instead of ids for a prefix of up to kMaxPrefixCandidates (count > 0)
    };
    struct Clause {
        std::vector<Term> terms;
        bool phrase = false;
        int gap = 0;
    };
    // initform: the word's initial-form id in any-form mode, kNotFound for a
    // word outside the dictionary; unused in exact mode.
    bool Matches(const Term& term, QStringView word, int32_t initform) const;
    void MarkClause(const Clause& clause, const QStringList& words, const std::vector<int32_t>& initforms,
        std::vector<bool>& marked) const;

    const WordLookup& dictionary_;
    const bool exact_;
    std::vector<Clause> clauses_; // those without a minus
    // Any-form mode: the initial-form id of each word met so far (kNotFound
    // for a word outside the dictionary); sentences of one line share most
    // words, and each look-up is a walk through the whole dictionary.
    mutable QHash<QString, int32_t> initforms_;
};
