/*
 * Turns a result table and its totals into a two-sheet workbook with libxlsxwriter. WriteXlsxFile
 * builds plain rows of strings for both sheets, and WriteSheet sizes the columns from them and
 * writes each non-empty field as an escaped, length-limited string cell. The library works in a
 * temporary folder; once the workbook is closed, its bytes are read back and handed to
 * WriteExportFile for the real path. The first error stops the writing of cells but not the
 * closing, and both sheets add to one count of cut fields.
 */
#include "search/XlsxExport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <xlsxwriter.h>

namespace {

// Widths in characters, the unit worksheet_set_column takes; the clamp in ColumnWidths needs the
// first to be no greater than the second.
constexpr double kNarrowestColumn = 8;
constexpr double kWidestColumn = 80;

QString Number(int64_t value)
{
    return QString::number(value);
}

// The text as the file holds it: "_x" before four hex digits and "_" would
// be read as an escaped character (_x000D_ is a carriage return), so its
// underscore is itself escaped.
QString EscapedCellText(const QString& text)
{
    // The lookahead matches the underscore alone, so the closing underscore of one sequence can
    // open the next: _x0041_x0042_ becomes _x005F_x0041_x005F_x0042_.
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    QString escaped = text;
    escaped.replace(escapeLike, QStringLiteral("_x005F_"));
    return escaped;
}

// A field as a cell holds it: at most kXlsxCellLimit UTF-16 units as the
// file stores it, a surrogate pair never split.
QByteArray CellText(const QString& field, int& cutCells)
{
    qsizetype length = std::min(field.size(), kXlsxCellLimit);
    for (;;) {
        // Only a real cut can part a pair: the unit after a high surrogate at the end would then
        // be left out, so the cut moves back by one.
        if (length < field.size() && length > 0 && field.at(length - 1).isHighSurrogate())
            --length;
        const QString escaped = EscapedCellText(field.left(length));
        if (escaped.size() <= kXlsxCellLimit) {
            if (length < field.size())
                ++cutCells;
            return escaped.toUtf8();
        }
        // Each escape adds six units, so a field below the limit can be cut too. With one escape
        // in the first 32767 units the result is 32773, six too many, and the next try keeps 32761
        // units. Dropping units shortens the escaped text by at least as many, so the second try
        // fits.
        length -= escaped.size() - kXlsxCellLimit;
    }
}

// Wide enough for the longest text of the column, within bounds.
QList<double> ColumnWidths(const QList<QStringList>& rows)
{
    QList<double> widths;
    for (const QStringList& row : rows) {
        if (widths.size() < row.size())
            widths.resize(row.size(), kNarrowestColumn);
        // The lower bound is the width so far, so a column never shrinks: texts of 10 and then 3
        // characters give 12 both times, one of 200 gives 80.
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::clamp(double(row.at(c).size()) + 2, widths[c], kWidestColumn);
    }
    return widths;
}

// Writes the sheet's rows and widths; returns the first error.
lxw_error WriteSheet(lxw_worksheet* sheet, const QList<QStringList>& rows, lxw_format* header,
    const QList<int>& headerRows, int& cutCells)
{
    const QList<double> widths = ColumnWidths(rows);
    for (qsizetype c = 0; c < widths.size(); ++c) {
        if (const lxw_error error
            = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr))
            return error;
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        lxw_format* format = headerRows.contains(int(r)) ? header : nullptr;
        const QStringList& row = rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            // An empty string makes no cell; every other field is a string cell, never a formula.
            if (row.at(c).isEmpty())
                continue;
            const QByteArray text = CellText(row.at(c), cutCells);
            if (const lxw_error error
                = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(), format))
                return error;
        }
    }
    return LXW_NO_ERROR;
}

} // namespace

bool IsXlsxPath(const QString& path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

QList<QStringList> TotalsSheetRows(const QList<LineTotals>& totals)
{
    const QString query = QStringLiteral("Запрос");
    const QString database = QStringLiteral("База данных");
    const QString sentences = QStringLiteral("Предложений");
    const QString occurrences = QStringLiteral("Вхождений");
    QList<QStringList> rows { { query, database, sentences, occurrences } };
    for (const LineTotals& line : totals)
        rows.append({ line.queryLine, line.databasePath, Number(line.sentences), Number(line.occurrences) });
    // The empty row is more than spacing: WriteXlsxFile recognises the next row as a header by it.
    // The headers are added even without data, so empty totals give five rows with headers at 0, 2
    // and 4.
    rows.append(QStringList());
    rows.append({ query, database, QStringLiteral("Книга"), QStringLiteral("Файл"), sentences, occurrences,
        QStringLiteral("Слов в книге"), QStringLiteral("Предложений на миллион слов") });
    for (const LineTotals& line : totals) {
        for (const BookTotals& book : line.books) {
            rows.append({ line.queryLine, line.databasePath, book.book.title, book.book.filename,
                Number(book.sentences), Number(book.occurrences), Number(book.words),
                QString::number(book.SentencesPerMillion(), 'f', 2) });
        }
    }
    rows.append(QStringList());
    rows.append({ query, database, QStringLiteral("Словоформа"), occurrences });
    for (const LineTotals& line : totals) {
        for (const FormTotals& form : line.forms)
            rows.append({ line.queryLine, line.databasePath, form.form, Number(form.occurrences) });
    }
    return rows;
}

XlsxWritten WriteXlsxFile(const QString& path, const ExportTable& table, const QList<LineTotals>& totals)
{
    XlsxWritten written;
    const auto failed = [&path](const QString& reason) { return FileWriteFailed(path, reason); };
    // The library writes to a path of its own; the finished workbook then
    // replaces the file in one step.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        written.status = failed(temp.errorString());
        return written;
    }
    const QByteArray workbookPath = QFile::encodeName(temp.filePath(QStringLiteral("export.xlsx")));
    // Not const, since the options take a plain char pointer to it. The library's own temporary
    // files then go into the same folder, which is removed with temp on return.
    QByteArray tempDir = QFile::encodeName(temp.path());
    lxw_workbook_options options {};
    options.tmpdir = tempDir.data();
    lxw_workbook* workbook = workbook_new_opt(workbookPath.constData(), &options);
    if (!workbook) {
        written.status = failed(QStringLiteral("библиотека XLSX не создала книгу"));
        return written;
    }
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);

    QList<QStringList> resultRows { table.columns };
    resultRows.append(table.rows);
    const QList<QStringList> totalsRows = TotalsSheetRows(totals);
    QList<int> totalsHeaders;
    for (qsizetype r = 0; r < totalsRows.size(); ++r) {
        if (r == 0 || (totalsRows.at(r - 1).isEmpty() && !totalsRows.at(r).isEmpty()))
            totalsHeaders.append(int(r));
    }

    lxw_worksheet* results = workbook_add_worksheet(workbook, "Результаты");
    lxw_worksheet* summary = workbook_add_worksheet(workbook, "Итоги");
    // A missing sheet becomes an error value instead of an early return, so the workbook is still
    // closed below.
    lxw_error error = results && summary ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (!error)
        error = WriteSheet(results, resultRows, header, { 0 }, written.cutCells);
    if (!error)
        error = WriteSheet(summary, totalsRows, header, totalsHeaders, written.cutCells);
    if (!error) {
        worksheet_freeze_panes(results, 1, 0);
        worksheet_freeze_panes(summary, 1, 0);
    }
    // Closing writes the file and frees the workbook, whatever came before.
    const lxw_error closed = workbook_close(workbook);
    // An earlier error is the cause worth reporting; the result of closing counts only when
    // nothing failed before it.
    if (!error)
        error = closed;
    if (error) {
        written.status = failed(QString::fromUtf8(lxw_strerror(error)));
        return written;
    }
    // The file is complete on disk only after the close, so it is opened here and not earlier.
    QFile made(temp.filePath(QStringLiteral("export.xlsx")));
    if (!made.open(QIODevice::ReadOnly)) {
        written.status = failed(made.errorString());
        return written;
    }
    written.status = WriteExportFile(path, made.readAll());
    return written;
}
