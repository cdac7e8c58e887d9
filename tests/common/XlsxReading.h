#pragma once

// A workbook as a real reader (openpyxl, through tests/common/read_xlsx.py)
// finds it, for tests of the spreadsheet export.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct ReadCell {
    QString type; // openpyxl's data type: "s" string, "n" empty or number, "f" formula …
    QString value; // empty for an empty cell
    bool empty = false;
};

struct ReadSheet {
    QString name;
    QString freeze; // the top-left cell of the unfrozen part ("A2"), empty when nothing is frozen
    QMap<QString, double> widths; // set column widths by column letter
    QList<QList<ReadCell>> rows;
};

struct ReadWorkbook {
    QString error; // empty when read
    QList<ReadSheet> sheets;
};

ReadWorkbook ReadXlsx(const QString& path);

// What the sheet's cells must be for these rows: an empty field is an empty
// cell, every other one a string cell holding it exactly. One line per
// mismatch ("B3: …"), empty when the sheet holds exactly the rows.
QStringList SheetMismatches(const ReadSheet& sheet, const QList<QStringList>& rows);
