/*
 * Shows concordance rows in a table whose sorting leaves the stored rows in place. Append turns
 * fragments into rows, measures their texts, hands them to the model and refits the columns; Clear
 * empties the model and starts measuring again. The model keeps the rows in arrival order beside a
 * list of indices giving the shown order, and a header click rebuilds just that list. Copying,
 * export and activation go through the same list, so they follow what the user sees, and
 * activation reports the fragment index stored in the row.
 */
#include "ui/ConcordanceView.h"

#include "ui/ResultHighlighting.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

constexpr int kLeft = int(ConcordanceColumn::Left);
constexpr int kHit = int(ConcordanceColumn::Hit);
constexpr int kRight = int(ConcordanceColumn::Right);
constexpr int kBook = int(ConcordanceColumn::Book);

// The left context loses its far end, the start of the sentence, when cut.
class LeftCutDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};

} // namespace

// The rows in arrival order and the order they are shown in.
class ConcordanceModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows are only appended or cleared; sorting changes order alone, so an index held in order
    // stays valid until Clear.
    QList<ConcordanceRow> rows;
    QList<int> order; // shown position -> index in rows

    // The sort column is kept, so rows appended after a clear are sorted by it too.
    void Clear()
    {
        beginResetModel();
        rows.clear();
        order.clear();
        endResetModel();
    }

    void Append(const QList<ConcordanceRow>& added)
    {
        if (added.isEmpty())
            return;
        // With a sorted column new rows may land between old ones, so no single inserted range
        // describes the change and the whole order is rebuilt under a reset.
        if (sortColumn_ >= 0) {
            beginResetModel();
            rows.append(added);
            order = ConcordanceOrder(rows, ConcordanceColumn(sortColumn_), descending_);
            endResetModel();
            return;
        }
        // The range is inclusive and must be announced before order, which rowCount reads, grows.
        // With 10 rows and 3 added it is 10 to 12; the loop then appends the indices 10, 11 and
        // 12, which is right only while rows has not grown yet.
        beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size() + added.size()) - 1);
        for (qsizetype i = 0; i < added.size(); ++i)
            order.append(int(rows.size() + i));
        rows.append(added);
        endInsertRows();
    }

    const ConcordanceRow& Shown(int position) const { return rows.at(order.at(position)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(order.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : kConcordanceColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= order.size())
            return {};
        const ConcordanceRow& row = Shown(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return ConcordanceFields(row).value(column);
        case Qt::ToolTipRole:
            // The whole sentence, however narrow the columns.
            return column == kBook ? row.book : row.left + row.hit + row.right;
        case Qt::TextAlignmentRole:
            if (column == kLeft)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            if (column == kHit)
                return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole:
            if (column == kHit) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            if (column == kHit)
                return ResultHighlighting::MatchFormat().foreground();
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return ConcordanceColumns().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // A column below 0: the search's own order.
    void sort(int column, Qt::SortOrder sortOrder) override
    {
        // The reset makes the view read its cells again; it also drops the selection and the
        // current row, whose positions would mean other rows after sorting.
        beginResetModel();
        sortColumn_ = column >= 0 && column < kConcordanceColumnCount ? column : -1;
        descending_ = sortOrder == Qt::DescendingOrder;
        if (sortColumn_ >= 0) {
            order = ConcordanceOrder(rows, ConcordanceColumn(sortColumn_), descending_);
        } else {
            order.resize(rows.size());
            for (qsizetype i = 0; i < order.size(); ++i)
                order[i] = int(i);
        }
        endResetModel();
    }

private:
    int sortColumn_ = -1;
    bool descending_ = false;
};

ConcordanceView::ConcordanceView(QWidget* parent)
    : QTableView(parent)
    , model_(new ConcordanceModel(this))
{
    setObjectName(QStringLiteral("Concordance"));
    setModel(model_);
    setItemDelegateForColumn(kLeft, new LeftCutDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // search order until a header is clicked
    // Enabling sorting sorts at once by the header's indicator, so the indicator has to be set to
    // -1 before this call.
    setSortingEnabled(true);
    setToolTip(QString()); // the cells have their own
    Clear();
    connect(this, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { emit fragmentActivated(ShownRow(index.row()).fragmentIndex); });
}

void ConcordanceView::Clear()
{
    model_->Clear();
    widestHit_ = 0;
    widestBook_ = 0;
    // The captions are measured as a made-up row, so an empty view already has column widths and
    // later rows can only raise the maxima. Both must be zeroed first, since measuring never
    // lowers them.
    MeasureRows({ { 0, {}, ConcordanceColumns().at(kHit), {}, ConcordanceColumns().at(kBook) } });
    FitColumns();
}

void ConcordanceView::Append(const QList<SearchFragment>& fragments, int firstIndex)
{
    const QList<ConcordanceRow> rows = MakeConcordanceRows(fragments, firstIndex);
    MeasureRows(rows);
    model_->Append(rows);
    FitColumns();
}

int ConcordanceView::RowCount() const
{
    return int(model_->order.size());
}

// The reference points into the model's rows: don't hold it across Append or Clear. The position
// must lie between 0 and RowCount() - 1.
const ConcordanceRow& ConcordanceView::ShownRow(int position) const
{
    return model_->Shown(position);
}

ExportTable ConcordanceView::ShownTable() const
{
    return ConcordanceTable(model_->rows, model_->order);
}

QString ConcordanceView::RowsText(bool selectedOnly) const
{
    QList<int> positions;
    if (selectedOnly) {
        for (const QModelIndex& index : selectionModel()->selectedRows())
            positions.append(index.row());
        // The selection model does not promise top-down order, so the positions are sorted to
        // match the table.
        std::sort(positions.begin(), positions.end());
    } else {
        for (int position = 0; position < RowCount(); ++position)
            positions.append(position);
    }
    QString text;
    for (const int position : positions)
        text += TsvLine(ConcordanceFields(ShownRow(position)));
    return text;
}

void ConcordanceView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(RowsText(true));
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) {
        emit fragmentActivated(ShownRow(currentIndex().row()).fragmentIndex);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ConcordanceView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    FitColumns();
}

// The widest hit and book title so far, measured once per row.
void ConcordanceView::MeasureRows(const QList<ConcordanceRow>& rows)
{
    // The model shows the hit in bold, which usually runs wider than the view's normal font, so it
    // needs metrics of its own.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics hitMetrics(bold);
    for (const ConcordanceRow& row : rows) {
        widestHit_ = std::max(widestHit_, hitMetrics.horizontalAdvance(row.hit));
        widestBook_ = std::max(widestBook_, fontMetrics().horizontalAdvance(row.book));
    }
}

// The hit column as wide as its widest text (at most a third of the view),
// the book's as its longest title (at most a fifth), the contexts sharing the
// rest equally: the hits line up in the middle of the contexts.
void ConcordanceView::FitColumns()
{
    const int room = viewport()->width();
    const int padding = 16;
    // In a 1000 pixel viewport with a widest hit of 101 and a widest title of 300, the hit gets
    // 117, the title is held to 200 and each context gets 683 / 2 = 341.
    const int hitWidth = std::min(widestHit_ + padding, room / 3);
    const int bookWidth = std::min(widestBook_ + padding, room / 5);
    const int contextWidth = std::max(40, (room - hitWidth - bookWidth) / 2);
    setColumnWidth(kLeft, contextWidth);
    setColumnWidth(kHit, hitWidth);
    setColumnWidth(kRight, contextWidth);
    // The book takes what is left, so the pixel lost in halving goes here: 1000 - 117 - 682 = 201.
    // In a very narrow view the minimums of 40 win and the columns together exceed the viewport.
    setColumnWidth(kBook, std::max(40, room - hitWidth - 2 * contextWidth));
}
