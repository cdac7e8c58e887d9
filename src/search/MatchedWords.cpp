#include "search/MatchedWords.h"

#include "dictionary/WORDS_CHECKER.h"
#include "dictionary/WordLookup.h"
#include "text/LowerCase.h"
#include "text/Segmentation.h"

#include <QSet>

namespace {

// The id a word is searched by: its form id in exact mode, else its initial-form id.
bool SearchId(const WordLookup& dictionary, QStringView word, bool exact, int32_t& id)
{
    int32_t formId = 0;
    int32_t initformId = 0;
    if (!dictionary.Find(word, formId, initformId))
        return false;
    id = exact ? formId : initformId;
    return true;
}

QSet<int32_t> QueryIds(const QString& queryLine, const WordLookup& dictionary, bool exact)
{
    QStringList words;
    SplitWords(LowerCase(queryLine), words, kMaxWordLength);
    QSet<int32_t> ids;
    for (const QString& word : std::as_const(words)) {
        int32_t id = 0;
        if (SearchId(dictionary, word, exact, id))
            ids.insert(id);
    }
    return ids;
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
    const QSet<int32_t> wanted = QueryIds(queryLine, dictionary, exact);
    QList<MatchedWord> matched;
    if (wanted.isEmpty())
        return matched;
    // Lower-casing keeps the length, so the spans hold for the sentence as typed.
    const QString lower = LowerCase(sentence);
    for (const WordSpan& span : WordSpans(lower, kMaxWordLength)) {
        int32_t id = 0;
        const QStringView word = QStringView(lower).sliced(span.position, span.length);
        if (SearchId(dictionary, FoldWord(word), exact, id) && wanted.contains(id))
            matched.append({ span, sentence.sliced(span.position, span.length) });
    }
    return matched;
}
