#pragma once

#include "common/Status.h"
#include "search/SearchTotals.h"
#include "ui/Charts.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class TotalsTable;

// The tab «Статистика»: for one query line in one database at a time (chosen
// in a list when the search had several), how many sentences answer it, the
// books with their counts and shares per million words, the word forms with
// their occurrences, and the charts of the books (TotalsCharts), which can be
// saved as PNG or SVG. A click on a mark of the dispersion plot asks for that
// hit's fragment.
class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);

    // The totals of the last search, one per query line and database.
    void SetTotals(const QList<LineTotals>& totals);
    void Clear();
    const QList<LineTotals>& totals() const { return totals_; }
    // The totals shown, or nullptr before a search.
    const LineTotals* Shown() const;
    void ShowLine(int index);

    // Saves the charts to the file the hook chooses, asking before replacing a file.
    void SavePictureClick();

    QComboBox* LineBox; // query line and database
    QLabel* Summary;
    QPushButton* SavePictureButton; // «Сохранить рисунок…»
    TotalsTable* BooksTable;
    TotalsTable* FormsTable;
    TotalsCharts* Charts;
    QScrollArea* ChartsArea;
    QSplitter* Splitter;

    // The file dialog, replaceable by tests; empty: cancelled.
    std::function<QString()> choosePictureFile;

signals:
    // A mark of the dispersion plot was clicked: this hit sentence of that line and database.
    void hitChosen(int queryLineIndex, const QString& databasePath, int32_t sentenceId);

private:
    void FillBooks(const LineTotals& totals);
    void FillForms(const LineTotals& totals);
    void ShowSummary(const LineTotals* totals);

    QList<LineTotals> totals_;
};

// How a query line in a database is named in the panel's list: «line» — file name.
QString LineCaption(const LineTotals& totals);
