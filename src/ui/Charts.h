#pragma once

#include "common/Status.h"
#include "search/SearchTotals.h"

#include <QImage>
#include <QWidget>
#include <optional>

class QPaintDevice;
class QPainter;

// A mark of the dispersion plot: one answering sentence of one book.
struct DispersionMark {
    int book = -1; // position in the totals' books
    int32_t sentenceId = 0;

    bool operator==(const DispersionMark&) const = default;
};

// The pictures of one query line's totals in one database, painted with
// QPainter for any width: a bar per book of its answering sentences per
// million words, then per book a strip of its length (first to last sentence)
// with a thin mark at each answering sentence. Long titles are cut with an
// ellipsis (the tooltip gives them whole); the height grows with the number
// of books, for a scroll area to hold.
class TotalsCharts : public QWidget {
    Q_OBJECT
public:
    explicit TotalsCharts(QWidget* parent = nullptr);

    void SetTotals(const LineTotals& totals);
    void Clear();
    bool HasTotals() const { return shown_; }

    // The mark under the point: the nearest within a few pixels of its strip.
    std::optional<DispersionMark> MarkAt(const QPoint& point) const;
    // The middle of the mark's line in the widget, if the totals have it.
    std::optional<QPoint> MarkPoint(const DispersionMark& mark) const;

    // The picture as the widget shows it, on white, at least kPictureMinWidth wide.
    QImage Picture() const;
    // Writes the picture: SVG when the file name ends in ".svg", else PNG.
    Status SavePicture(const QString& path) const;

    QSize sizeHint() const override;

    static constexpr int kPictureMinWidth = 640;

signals:
    void markClicked(const DispersionMark& mark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout;
    Layout MakeLayout(const QPaintDevice* device, int width) const;
    void Paint(QPainter& painter, const Layout& layout) const;
    QString ToolTipAt(const QPoint& point) const;
    int PictureWidth() const;
    Status SaveSvg(const QString& path) const;
    Status SavePng(const QString& path) const;

    LineTotals totals_;
    bool shown_ = false;
};

// How a book is named in the statistics: its title, else its file's name,
// else «(книга не указана)».
QString BookCaption(const BookInfo& book);
