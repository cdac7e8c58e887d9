#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Clean-up and segmentation of UTF-16 text. All functions are pure.

// Removes spans from openMark to the first closeMark at most maxSpan positions on.
QString StripTags(const QString& text, const QString& openMark, const QString& closeMark, int maxSpan);

// Rejoins wrapped lines; keeps line breaks that end a paragraph or a sentence.
QString JoinLines(const QString& text);

// Replaces sentences' content with the kept sentences; returns their number.
// dropped, when given, receives how many sentences were left out as longer than maxLen.
int SplitSentences(const QString& text, QStringList& sentences, int maxLen, int* dropped = nullptr);

// The 31 word separators.
bool IsWordSeparator(QChar c);

// Words of at most maxLen code units (longer ones are dropped whole).
int SplitWords(const QString& text, QStringList& words, int maxLen);

// Words of any length.
int SplitWordsAll(const QString& text, QStringList& words);

// The limits the indexing job, query preparation and search use.
inline constexpr int kMaxSentenceLength = 300;
inline constexpr int kMaxWordLength = 20;
