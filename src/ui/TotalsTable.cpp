/*
 * Builds a sortable, copyable table whose cells carry up to three forms of one value: the text
 * shown, a typed value to sort by and a plain text to copy. The static cell makers fill these
 * forms, SetRows puts the cells in place, and the comparison and copying code read them back
 * through two item roles. Copying walks the rows as they currently stand, so its output follows
 * the sort on screen.
 */
#include "ui/TotalsTable.h"

#include "common/CountText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Cells made by TextCell set neither role, so they sort and copy by their shown text.
constexpr int kSortRole = Qt::UserRole;
constexpr int kCopyRole = Qt::UserRole + 1;

// Compares by the sort value when both cells have one.
class SortedCell final : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // The table's sort calls this for each pair it compares. Counts 200 and 1000 order by value
    // here; as text, "1" would put 1000 first.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(kSortRole);
        const QVariant theirs = other.data(kSortRole);
        if (mine.isValid() && theirs.isValid())
            return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
        return text().localeAwareCompare(other.text()) < 0;
    }
};

// A tab or a line break would split the copied row.
QString CopiedCell(const QTableWidgetItem* item)
{
    // A position without an item still yields an empty field, so the later columns of a copied row
    // stay aligned.
    if (!item)
        return {};
    const QVariant copy = item->data(kCopyRole);
    QString text = copy.isValid() ? copy.toString() : item->text();
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

} // namespace

TotalsTable::TotalsTable(const QStringList& headers, QWidget* parent)
    : QTableWidget(0, int(headers.size()), parent)
{
    setHorizontalHeaderLabels(headers);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(false);
    // Section -1 means no sort column. It is set before sorting is enabled, because enabling sorts
    // at once by the section the indicator names.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorShown(true);
    setSortingEnabled(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

QTableWidgetItem* TotalsTable::TextCell(const QString& text)
{
    auto* item = new SortedCell(text);
    item->setToolTip(text);
    return item;
}

QTableWidgetItem* TotalsTable::CountCell(qint64 count)
{
    auto* item = new SortedCell(CountText(count));
    item->setData(kSortRole, count);
    item->setData(kCopyRole, QString::number(count));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* TotalsTable::ShareCell(double share)
{
    QLocale russian(QLocale::Russian);
    auto* item = new SortedCell(russian.toString(share, 'f', 1));
    // Set only after the shown text was made, so grouping is dropped from the copied text alone.
    // The sort value stays unrounded: 33.31 and 33.34 both show "33,3" yet keep their order.
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    item->setData(kSortRole, share);
    item->setData(kCopyRole, russian.toString(share, 'f', 1));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The table takes ownership of the cells it places and deletes the earlier ones, so each call
// needs newly made cells.
void TotalsTable::SetRows(const QList<QList<QTableWidgetItem*>>& rows)
{
    // Sorting while rows go in would move them under the loop's feet.
    const int column = horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder order = horizontalHeader()->sortIndicatorOrder();
    setSortingEnabled(false);
    clearContents();
    setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows.at(row).size() && column < columnCount(); ++column)
            setItem(row, column, rows.at(row).at(column));
    }
    horizontalHeader()->setSortIndicator(column, order);
    // Enabling sorting again sorts the new rows once by the restored column.
    setSortingEnabled(true);
    resizeColumnsToContents();
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(
            c, std::min(columnWidth(c), 170)); // a long title or path is cut; its tooltip has it whole
}

// With no row selected and allRows false, the result is the header line alone.
QString TotalsTable::RowsText(bool allRows) const
{
    QStringList header;
    for (int column = 0; column < columnCount(); ++column)
        header.append(CopiedCell(horizontalHeaderItem(column)));
    QString text = header.join(u'\t') + u'\n';
    const QItemSelectionModel* selection = selectionModel();
    for (int row = 0; row < rowCount(); ++row) {
        if (!allRows && !selection->isRowSelected(row, QModelIndex()))
            continue;
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column)
            cells.append(CopiedCell(item(row, column)));
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void TotalsTable::CopySelectedRows() const
{
    QGuiApplication::clipboard()->setText(RowsText(false));
}

void TotalsTable::CopyAllRows() const
{
    QGuiApplication::clipboard()->setText(RowsText(true));
}

void TotalsTable::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, whose own copy would put just the current cell's text on the
    // clipboard.
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TotalsTable::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Копировать"), this, &TotalsTable::CopySelectedRows);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel()->hasSelection());
    menu.addAction(QStringLiteral("Копировать всю таблицу"), this, &TotalsTable::CopyAllRows);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Выделить всё"), this, &QTableWidget::selectAll);
    // exec returns once the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}
