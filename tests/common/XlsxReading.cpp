/*
 * Reads a workbook by running a Python script and parsing the JSON it prints, then compares a
 * sheet with expected rows. ReadXlsx turns each JSON sheet object into a ReadSheet, or returns
 * with error set and no sheets. SheetMismatches takes such a sheet and collects every difference
 * it finds instead of stopping at the first, using CellName and Shown to word the lines.
 */
#include "common/XlsxReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>

namespace {

QString CellName(qsizetype row, qsizetype column)
{
    QString letters;
    // Column letters have no zero digit, hence the c - 1 in each round. Column 27 starts with c =
    // 28: 27 % 26 = 1 gives B, then c = 1 gives A, so the name is "AB".
    for (qsizetype c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((c - 1) % 26)));
    return letters + QString::number(row + 1);
}

QString Shown(const QString& text)
{
    return text.size() > 60 ? text.left(60) + QStringLiteral("…(%1)").arg(text.size()) : text;
}

} // namespace

ReadWorkbook ReadXlsx(const QString& path)
{
    ReadWorkbook workbook;
    QProcess reader;
    reader.start(QStringLiteral(STROFALIN_PYTHON), { QStringLiteral(STROFALIN_XLSX_READER), path });
    // A reader that cannot be started also makes waitForFinished return false, so it is reported
    // here like a timeout, a crash or a non-zero exit.
    if (!reader.waitForFinished(120000) || reader.exitStatus() != QProcess::NormalExit
        || reader.exitCode() != 0) {
        workbook.error = QStringLiteral("read_xlsx.py failed (%1): %2")
                             .arg(reader.exitCode())
                             .arg(QString::fromUtf8(reader.readAllStandardError()));
        return workbook;
    }
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        workbook.error = parsed.errorString();
        return workbook;
    }
    for (const QJsonValue& sheetValue : document.array()) {
        const QJsonObject object = sheetValue.toObject();
        ReadSheet sheet;
        sheet.name = object.value("name").toString();
        sheet.freeze = object.value("freeze").toString();
        const QJsonObject widths = object.value("widths").toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.widths.insert(it.key(), it.value().toDouble());
        for (const QJsonValue& rowValue : object.value("rows").toArray()) {
            QList<ReadCell> row;
            for (const QJsonValue& cellValue : rowValue.toArray()) {
                // Each cell is a pair of type and value; a JSON null as value marks the cell as
                // empty.
                const QJsonArray cell = cellValue.toArray();
                const QJsonValue value = cell.at(1);
                // A number or a formula comes back as non-text: keep what it shows.
                row.append({ cell.at(0).toString(),
                    value.isString() ? value.toString() : value.toVariant().toString(), value.isNull() });
            }
            sheet.rows.append(row);
        }
        workbook.sheets.append(sheet);
    }
    return workbook;
}

QStringList SheetMismatches(const ReadSheet& sheet, const QList<QStringList>& rows)
{
    QStringList mismatches;
    // The reader's used range ends with the last row and column that hold a cell.
    qsizetype width = 0;
    // Trailing empty rows and columns do not count: {"a", ""}, {"", "b"}, {"", ""} gives width 2
    // and height 2.
    qsizetype height = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows.at(r).size(); ++c) {
            if (!rows.at(r).at(c).isEmpty()) {
                width = std::max(width, c + 1);
                height = r + 1;
            }
        }
    }
    if (sheet.rows.size() != height)
        mismatches.append(QStringLiteral("%1 rows, expected %2").arg(sheet.rows.size()).arg(height));
    // A wrong row or cell count has its own line; the cells are then compared only where both
    // sides have them, which keeps the indexes in range.
    for (qsizetype r = 0; r < std::min(height, sheet.rows.size()); ++r) {
        const QList<ReadCell>& read = sheet.rows.at(r);
        if (read.size() != width)
            mismatches.append(
                QStringLiteral("row %1: %2 cells, expected %3").arg(r + 1).arg(read.size()).arg(width));
        for (qsizetype c = 0; c < std::min(width, read.size()); ++c) {
            // value() gives an empty string when this row is shorter than the widest one.
            const QString expected = rows.at(r).value(c);
            const ReadCell& cell = read.at(c);
            // The type counts as well as the text: an expected "12" stored as a number is a
            // mismatch though it shows the same, and an empty field must have no cell value at
            // all, not an empty string.
            if (expected.isEmpty() && !cell.empty)
                mismatches.append(CellName(r, c) + QStringLiteral(": should be empty, holds ") + cell.value);
            else if (!expected.isEmpty() && (cell.type != u's' || cell.value != expected))
                mismatches.append(CellName(r, c)
                    + QStringLiteral(": type %1 «%2», expected string «%3»")
                          .arg(cell.type, Shown(cell.value), Shown(expected)));
        }
    }
    return mismatches;
}
