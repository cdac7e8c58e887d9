#pragma once

#include "dictionary/WordLookup.h"
#include "search/QueryTree.h"

#include <QHash>
#include <QList>
#include <QSet>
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
    // they cannot be told, and Match then looks the words up itself. Asked
    // only for a line with a term whose spellings the dictionary did not
    // list (a prefix; any word with forms.db itself). The words may share
    // Match's copy of the sentence: they are not to be kept.
    using StoredInitforms = std::function<bool(const QStringList& words, std::vector<int32_t>& initforms)>;
    // Any-form mode, with the initial forms the database stores: what the
    // database keeps of the prefix term `text` (PrefixLists.h).
    struct HeldPrefix {
        // The initial-form ids it holds, ascending; null when it does not
        // keep them. A stored word's initial form is held, so these tell as
        // much as the dictionary's candidates, which then need not be marked.
        const std::vector<int32_t>* ids = nullptr;
        // The stored words whose initial form is held but which do not begin
        // with the prefix; null when it does not keep them. With them a
        // stored word answers by its spelling: it begins so or is one of these.
        const QSet<QStringView>* otherSpellings = nullptr;
    };
    using HeldPrefixes = std::function<HeldPrefix(const QString& text)>;

    LineMatcher(const QueryTree& tree, const WordLookup& dictionary, bool exact);
    // With `held`, a line whose prefixes all have their other spellings is
    // matched by spellings alone, and `stored` is not asked, in a sentence
    // whose dictionary words the database surely stores: one of at most
    // kWordWindow words, or any when it stored `wholeSentences`.
    QList<MatchedWord> Match(const QString& sentence, const StoredInitforms& stored = {},
        const HeldPrefixes& held = {}, bool wholeSentences = false) const;
    // The initial-form id the dictionary gives the word, or kNotFound.
    int32_t InitformOf(QStringView word) const;
    // Any-form mode: the initial-form ids of the dictionary's forms that begin
    // with the prefix term `text` (MarkPrefixIds), marked at the first call
    // that needs them; null when the term has none or too many to mark.
    const IdBits* PrefixBits(const QString& text) const;

private:
    struct Term {
        QueryTerm term;
        QString folded; // ё made е
        // Any-form mode: the dictionary's ids of the term; for a prefix, made
        // when first needed (`made`): tens of thousands of candidates are
        // marked (bits), a prefix of more than kMaxPrefixCandidates is listed.
        mutable std::vector<int32_t> ids;
        mutable IdBits bits; // count > 0: instead of ids
        mutable bool made = false;
        // Any-form mode, a word: the spellings whose initial form is one of
        // ids (WordLookup::SpellingsOf), when the dictionary lists them; a
        // word of the sentence then answers by its spelling alone.
        QSet<QStringView> spellings;
        bool spellingsListed = false;
    };
    struct Clause {
        std::vector<Term> terms;
        bool phrase = false;
        int gap = 0;
    };
    // initform: the word's initial-form id in any-form mode, kNotFound for a
    // word outside the dictionary or when the line is matched by spellings;
    // unused in exact mode. held: what the database keeps of a prefix term
    // (HeldPrefixes); otherSpellings are used only when the line is matched
    // by spellings, ids only with stored initial forms.
    bool Matches(const Term& term, QStringView word, int32_t initform, const HeldPrefix& held) const;
    void MakeIds(const Term& term) const;
    // held: each prefix term's HeldPrefix, in the order of the clause's terms.
    void MarkClause(const Clause& clause, const QStringList& words, const std::vector<int32_t>& initforms,
        const std::vector<HeldPrefix>& held, std::vector<bool>& marked) const;
    // Any-form mode: what the database keeps of each prefix term, per clause
    // and term; false when some prefix lacks its other spellings.
    bool HeldBySpelling(const HeldPrefixes& held, std::vector<std::vector<HeldPrefix>>& kept) const;

    const WordLookup& dictionary_;
    const bool exact_;
    std::vector<Clause> clauses_; // those without a minus
    // Any-form mode: every term is a word with its spellings, so no word of
    // a sentence needs its initial form.
    bool bySpelling_ = false;
    // Any-form mode: every word term has its spellings, and the line has a
    // prefix, whose words are told by spelling where the database keeps them.
    bool prefixesLeft_ = false;
    // Any-form mode: the initial-form id of each word met so far (kNotFound
    // for a word outside the dictionary); sentences of one line share most
    // words, and each look-up is a walk through the whole dictionary.
    mutable QHash<QString, int32_t> initforms_;
};
