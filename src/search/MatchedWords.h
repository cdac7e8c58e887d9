#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class WORDS_CHECKER;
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
// line: in exact mode those whose form id is a query word's form id, otherwise
// those whose initial-form id is a query word's initial-form id. Words the
// dictionary does not know match nothing. In sentence order, every occurrence.
QList<MatchedWord> MatchedWords(
    const QString& sentence, const QString& queryLine, const WordLookup& dictionary, bool exact);
QList<MatchedWord> MatchedWords(
    const QString& sentence, const QString& queryLine, const WORDS_CHECKER& dictionary, bool exact);
