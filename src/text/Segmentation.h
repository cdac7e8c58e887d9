#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// Clean-up and segmentation of UTF-16 text. All functions are pure.

// Removes spans from openMark to the first closeMark at most maxSpan positions on.
QString StripTags(const QString& text, const QString& openMark, const QString& closeMark, int maxSpan);

// Rejoins wrapped lines; keeps line breaks that end a paragraph or a sentence.
QString JoinLines(const QString& text);

// Replaces sentences' content with the kept sentences; returns their number.
// dropped, when given, receives how many sentences were left out as longer than maxLen.
int SplitSentences(const QString& text, QStringList& sentences, int maxLen, int* dropped = nullptr);

// The word separators: the 31 of plain text, and the no-break spaces (U+00A0,
// U+202F, U+2007) and quotation marks („ ‚ ‘ ’) of printed text.
bool IsWordSeparator(QChar c);

// A word as printed, as it is looked up: soft hyphens and stress marks
// (U+0301, U+0300 after a letter) dropped, е and и with a combining diaeresis
// or breve joined into ё and й. Both splitters apply it to every word that
// holds such a mark.
QString FoldWord(QStringView word);
// Whether the word holds a mark FoldWord acts on; FoldWord gives back any
// other word as it is.
bool HoldsPrintMark(QStringView word);

// Words of at most maxLen code units (longer ones are dropped whole), folded.
int SplitWords(const QString& text, QStringList& words, int maxLen);

// Words of any length.
int SplitWordsAll(const QString& text, QStringList& words);

// The limits the indexing job, query preparation and search use.
inline constexpr int kMaxSentenceLength = 300;
inline constexpr int kMaxWordLength = 20;
// Words per sentence that are looked up and stored when indexing keeps the
// caps; a sentence of no more words has every word stored whatever the run.
inline constexpr int kWordWindow = 30;
