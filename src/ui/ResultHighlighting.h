#pragma once

#include "search/MatchedWords.h"
#include "search/SearchFragment.h"

#include <QList>
#include <QTextCharFormat>

class QPlainTextEdit;
class QTextBlock;

// How the result box shows fragments. The box's plain text is exactly
// ResultText(fragments); the highlighting is character formatting only, so
// copying and saving the box give the text alone.
namespace ResultHighlighting {

// The matched words of the hit sentence: bold and coloured.
QTextCharFormat MatchFormat();
// The sentences before and after the hit: a quieter colour.
QTextCharFormat ContextFormat();

// Appends the fragments at the end of the box, the matched words of each hit
// sentence (its fragment's matches) standing out. Every line of fragment i,
// its separator included, is tagged with firstIndex + i.
void Append(QPlainTextEdit* box, const QList<SearchFragment>& fragments, int firstIndex);

// The tag of a line appended by Append, -1 for any other line. Lines keep
// their tag while the user edits around them.
int FragmentIndexAt(const QTextBlock& block);

} // namespace ResultHighlighting
