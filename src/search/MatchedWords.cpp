#include "search/MatchedWords.h"

#include "dictionary/WORDS_CHECKER.h"
#include "dictionary/WordLookup.h"
#include "search/QueryTerms.h"
#include "search/QueryTree.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <algorithm>
#include <vector>

namespace {

// A term of the line, ready to be compared with the words of many sentences.
struct TermMatcher {
    QueryTerm term;
    QString folded; // ё made е
    std::vector<int32_t> ids; // the dictionary's ids of the term (any-form mode)

    bool Matches(const WordLookup& dictionary, QStringView word, bool exact) const
    {
        const QString foldedWord = YoFolded(word);
        const bool spelled = term.prefix ? foldedWord.startsWith(folded) : foldedWord == folded;
        if (exact)
            return spelled;
        int32_t formId = 0;
        int32_t initformId = 0;
        // A word outside the dictionary is its own only form.
        if (!dictionary.Find(word, formId, initformId))
            return spelled;
        return std::binary_search(ids.begin(), ids.end(), initformId);
    }
};

std::vector<TermMatcher> Matchers(const QueryClause& clause, const WordLookup& dictionary, bool exact)
{
    std::vector<TermMatcher> matchers;
    for (const QueryTerm& term : clause.terms) {
        TermMatcher& matcher = matchers.emplace_back();
        matcher.term = term;
        matcher.folded = YoFolded(term.text);
        if (!exact)
            matcher.ids = DictionaryIds(dictionary, term, false).ids;
    }
    return matchers;
}

// Marks the words of a clause in `marked`: every word that answers a single
// term, or the words of a phrase where they stand as the phrase asks.
void MarkClause(const QueryClause& clause, const QStringList& words, const WordLookup& dictionary, bool exact,
    std::vector<bool>& marked)
{
    const std::vector<TermMatcher> matchers = Matchers(clause, dictionary, exact);
    std::vector<std::vector<int32_t>> positions(matchers.size());
    for (size_t t = 0; t < matchers.size(); ++t) {
        for (qsizetype w = 0; w < words.size(); ++w) {
            if (matchers[t].Matches(dictionary, words[w], exact))
                positions[t].push_back(int32_t(w));
        }
    }
    std::vector<std::vector<int32_t>> used;
    if (!clause.phrase)
        used = positions;
    else if (!PhraseHolds(positions, clause.gap, &used))
        return;
    for (const auto& list : used) {
        for (const int32_t w : list)
            marked[size_t(w)] = true;
    }
}

} // namespace

QList<WordSpan> WordSpans(QStringView text, int maxLen)
{
    QList<WordSpan> spans;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !IsWordSeparator(text[i]))
            continue;
        const qsizetype length = i - start;
        if (length > 0 && length <= maxLen)
            spans.append({ start, length });
        else if (length > maxLen && FoldWord(text.sliced(start, length)).size() <= maxLen)
            spans.append({ start, length }); // marks of print made it look longer
        start = i + 1;
    }
    return spans;
}

QList<MatchedWord> MatchedWords(
    const QString& sentence, const QString& queryLine, const WORDS_CHECKER& dictionary, bool exact)
{
    return MatchedWords(sentence, queryLine, CheckerLookup(dictionary), exact);
}

QList<MatchedWord> MatchedWords(
    const QString& sentence, const QString& queryLine, const WordLookup& dictionary, bool exact)
{
    QList<MatchedWord> matched;
    const QueryTree tree = ParseQueryLine(queryLine);
    if (!tree.ok() || tree.clauses.empty())
        return matched;
    // Lower-casing keeps the length, so the spans hold for the sentence as typed.
    const QString lower = LowerCase(sentence);
    const QList<WordSpan> spans = WordSpans(lower, kMaxWordLength);
    QStringList words;
    for (const WordSpan& span : spans)
        words.append(FoldWord(QStringView(lower).sliced(span.position, span.length)));
    std::vector<bool> marked(size_t(words.size()), false);
    for (const QueryClause& clause : tree.clauses) {
        if (!clause.negated)
            MarkClause(clause, words, dictionary, exact, marked);
    }
    for (qsizetype w = 0; w < spans.size(); ++w) {
        if (marked[size_t(w)])
            matched.append({ spans[w], sentence.sliced(spans[w].position, spans[w].length) });
    }
    return matched;
}
