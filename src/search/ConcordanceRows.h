#pragma once

#include "search/ResultExport.h"
#include "search/SearchFragment.h"

#include <QList>
#include <QString>
#include <QStringList>

// The concordance view of a search's fragments: one row per hit, the hit
// sentence cut around its matched words.
struct ConcordanceRow {
    int fragmentIndex = 0; // the fragment's position among the search's fragments
    // left + hit + right is the hit sentence as stored.
    QString left; // before the first matched word
    QString hit; // from the first matched word to the end of the last
    QString right; // after the last matched word
    QString book; // the book's title, its file name when untitled, empty without a `books` row

    bool operator==(const ConcordanceRow&) const = default;
};

// Reads fragment.matches. A fragment without matched words (its hit sentence
// missing, or nothing to mark) gives its whole sentence as the right context.
ConcordanceRow MakeConcordanceRow(const SearchFragment& fragment, int fragmentIndex);
// Rows of fragments numbered from firstIndex on.
QList<ConcordanceRow> MakeConcordanceRows(const QList<SearchFragment>& fragments, int firstIndex = 0);

// The columns, in the order the view and the export show them.
enum class ConcordanceColumn { Left, Hit, Right, Book };
inline constexpr int kConcordanceColumnCount = 4;
QStringList ConcordanceColumns();
QStringList ConcordanceFields(const ConcordanceRow& row); // in column order

// What a column sorts by: the words outward from the hit, the nearest first
// (so the left context sorts by its last word, then the one before it), the
// hit's words, or the book's title; punctuation left out.
QStringList ConcordanceSortWords(const ConcordanceRow& row, ConcordanceColumn column);

// The rows' positions in the order of the column: word by word, case-insensitive
// in Russian collation (ё beside е); equal keys keep the rows' own order, in
// either direction.
QList<int> ConcordanceOrder(const QList<ConcordanceRow>& rows, ConcordanceColumn column, bool descending);

// The rows in this order as the export writes them.
ExportTable ConcordanceTable(const QList<ConcordanceRow>& rows, const QList<int>& order);
