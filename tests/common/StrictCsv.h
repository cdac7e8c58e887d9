#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A strict reader of RFC 4180 CSV, apart from the writer it checks: records end
// with CR LF (the last one too), a field is either bare (no comma, quote, CR or
// LF) or enclosed in double quotes with inner quotes doubled. Anything else (a
// quote inside a bare field, text after a closing quote, a lone CR or LF
// outside quotes, a missing final CR LF, an unclosed quote) fails with error
// set to what and where.
struct CsvTable {
    QList<QStringList> rows;
    QString error; // empty when the text was read whole
};

CsvTable ReadStrictCsv(const QString& text);
