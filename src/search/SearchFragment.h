#pragma once

#include "search/MatchedWords.h"

#include <QList>
#include <QString>
#include <cstdint>

// The text file a hit sentence comes from, as `books` lists it. A sentence
// whose book has no row (book_id -1 after a failed registration, or a database
// without `books`) gives the empty book.
struct BookInfo {
    int32_t id = -1;
    QString title;
    QString filename;

    bool operator==(const BookInfo&) const = default;
};

// One stored sentence of a fragment.
struct FragmentSentence {
    int32_t id = 0;
    QString text;

    bool operator==(const FragmentSentence&) const = default;
};

// One hit of a query line in one database: the hit sentence with the
// sentences before and after it that exist.
struct SearchFragment {
    int queryLineIndex = 0; // position of the line in the query lines
    QString queryLine;
    QString databasePath;
    int32_t hitSentenceId = 0;
    BookInfo book; // of the hit sentence
    // In id order. Fewer than asked for at the edges of the database, none when
    // the hit sentence's row is missing (its separator line is still written).
    QList<FragmentSentence> sentences;
    // The words of the hit sentence that answer the line, in sentence order
    // (see MatchedWords): spans in the hit sentence's text and the words as
    // the sentence spells them. Filled by the search job when it makes the
    // fragment; readers (window, exports, console) take them from here.
    QList<MatchedWord> matches;

    bool operator==(const SearchFragment&) const = default;
};

inline const char* const kSearchSeparator
    = "------------------------------------------------------------------------------------------";

// The result box's text for fragments: each fragment's sentences, one per
// line, then the separator line. Every line ends with LF.
QString ResultText(const QList<SearchFragment>& fragments);
