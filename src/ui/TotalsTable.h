#pragma once

#include <QTableWidget>
#include <QVariant>

// A table of counts that sorts by a click on a column header (numbers as
// numbers) and copies: Ctrl+C or its context menu put the selected rows, in
// the order shown, on the clipboard as tab-separated text under the header.
// Numbers show thousands apart; copied, they keep plain digits.
class TotalsTable : public QTableWidget {
    Q_OBJECT
public:
    explicit TotalsTable(const QStringList& headers, QWidget* parent = nullptr);

    // A cell of text, sorted as text.
    static QTableWidgetItem* TextCell(const QString& text);
    // A count, sorted by its value.
    static QTableWidgetItem* CountCell(qint64 count);
    // A share with one decimal, sorted by its value.
    static QTableWidgetItem* ShareCell(double share);

    // Replaces the rows, keeping the sort the user chose (none at first: the rows' own order).
    void SetRows(const QList<QList<QTableWidgetItem*>>& rows);

    // The header and the selected rows (every row when allRows), one line each, ending in "\n".
    QString RowsText(bool allRows) const;
    void CopySelectedRows() const;
    void CopyAllRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
