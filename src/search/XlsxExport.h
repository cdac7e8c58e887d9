#pragma once

#include "common/Status.h"
#include "search/ResultExport.h"
#include "search/SearchTotals.h"

#include <QList>
#include <QString>
#include <QStringList>

// The name ends in .xlsx (in any case): the export writes a workbook, else CSV.
bool IsXlsxPath(const QString& path);

// The second sheet's rows: three blocks, each a header row and its rows, an
// empty row between them: the query lines (query, database, sentences,
// occurrences), the books of each line and the word forms of each line.
// Numbers are written out as text.
QList<QStringList> TotalsSheetRows(const QList<LineTotals>& totals);

// The most characters a spreadsheet cell holds; a longer field is cut there.
inline constexpr qsizetype kXlsxCellLimit = 32767;

struct XlsxWritten {
    Status status;
    int cutCells = 0; // fields longer than kXlsxCellLimit, cut to it
};

// Writes an .xlsx workbook: the sheet «Результаты» holds the table, its
// header row bold and frozen; the sheet «Итоги» holds TotalsSheetRows. Every
// cell is a string (a field "=1+1" stays that text), empty fields are empty
// cells, and columns are as wide as their texts (within bounds). Written
// atomically: a failure leaves an existing file as it was.
XlsxWritten WriteXlsxFile(const QString& path, const ExportTable& table, const QList<LineTotals>& totals);
