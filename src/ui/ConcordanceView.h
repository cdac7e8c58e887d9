#pragma once

#include "search/ConcordanceRows.h"

#include <QTableView>

class ConcordanceModel;

// The concordance view of a search's results: one row per hit, the left
// context right-aligned and cut at its left end, the matched words in a
// column between them, the right context cut at its right end, the book.
// A click on a column's header sorts by it (ConcordanceOrder), a second
// click turns the order round; the rows start in search order.
class ConcordanceView : public QTableView {
    Q_OBJECT
public:
    explicit ConcordanceView(QWidget* parent = nullptr);

    void Clear();
    // The fragments' rows join the view, numbered from firstIndex on; a
    // column sorted by stays sorted.
    void Append(const QList<SearchFragment>& fragments, int firstIndex);

    int RowCount() const;
    // The row as shown at this position.
    const ConcordanceRow& ShownRow(int position) const;
    // Every row, in the order shown, as the export writes it.
    ExportTable ShownTable() const;
    // Rows as shown (all, or the selected ones), one line each: left, hit,
    // right and book separated by tabs (TsvLine).
    QString RowsText(bool selectedOnly) const;

signals:
    // A row was double-clicked or Enter pressed on it.
    void fragmentActivated(int fragmentIndex);

protected:
    void keyPressEvent(QKeyEvent* event) override; // Ctrl+C copies the selected rows
    void resizeEvent(QResizeEvent* event) override;

private:
    void MeasureRows(const QList<ConcordanceRow>& rows);
    void FitColumns();

    ConcordanceModel* model_;
    int widestHit_ = 0; // in pixels, the header's caption included
    int widestBook_ = 0;
};
