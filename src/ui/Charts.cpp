/*
 * Draws two charts from one LineTotals: bars that compare books by sentences per million words,
 * and strips that mark where in each book the found sentences lie. MakeLayout works out the
 * rectangles from the totals, the font and a width, and is called afresh for painting, hit
 * testing, size hints and saved pictures, so there is no stored geometry to keep in step.
 * SetTotals and Clear replace the totals and ask for a repaint. A pointer position becomes a mark
 * through MarkAt, and a left press on one is sent out as markClicked. Saving runs the same Paint
 * on an image or an SVG generator.
 */
#include "ui/Charts.h"

#include "common/CountText.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 14; // between the two charts
constexpr int kMarkReach = 3; // pixels either side of a mark that still hit it
constexpr int kPlotMinWidth = 60;

const QColor kBarColour(0x4A, 0x7A, 0xB0);
const QColor kStripColour(0xF2, 0xF2, 0xF2);
const QColor kStripBorder(0xA0, 0xA0, 0xA0);
const QColor kMarkColour(0xB0, 0x1E, 0x1E); // as the matched words in the results
const QColor kQuietText(0x60, 0x60, 0x60);

QString ShareText(double perMillion)
{
    // The locale is fixed, so the decimal comma doesn't depend on the system: 12.34 becomes
    // «12,3».
    return QLocale(QLocale::Russian).toString(perMillion, 'f', 1);
}

QFont TitleFont(QFont font)
{
    font.setBold(true);
    return font;
}

// The strip's x of a sentence: the book's first sentence at the left edge, its last at the right.
int MarkX(const QRect& strip, const BookTotals& book, int32_t sentenceId)
{
    // At least 1, so that a book whose first and last sentence are the same doesn't divide by
    // zero. The subtraction is done in 64 bits because the ids are 32-bit and their difference
    // might not fit.
    const double span = std::max<int64_t>(1, int64_t(book.lastSentenceId) - book.firstSentenceId);
    const double share = std::clamp((int64_t(sentenceId) - book.firstSentenceId) / span, 0.0, 1.0);
    // The last pixel is at width - 1. On a strip 201 wide starting at x = 100, sentence 6 of a
    // book with ids 1 to 11 has share 0.5 and lands at 200. Ids outside the book's range are held
    // at the edges.
    return strip.left() + int(std::lround(share * (strip.width() - 1)));
}

} // namespace

QString BookCaption(const BookInfo& book)
{
    // A title of blanks counts as none; one with text is returned as it is, blanks included.
    if (!book.title.trimmed().isEmpty())
        return book.title;
    if (!book.filename.isEmpty())
        return QFileInfo(book.filename).fileName();
    return QStringLiteral("(книга не указана)");
}

// Where everything goes for one width; painting and hit testing read the same.
struct TotalsCharts::Layout {
    QFont font;
    QFont titleFont;
    QRect barsTitle;
    QRect stripsTitle;
    // Per book, a row of each chart: the title, the plot (the full room of a
    // bar, or the strip) and the value after it.
    struct Rows {
        // The three lists run parallel to totals_.books: index i is the same book in each, in both
        // charts.
        QList<QRect> labels;
        QList<QRect> plots;
        QList<QRect> values;
    };
    Rows bars;
    Rows strips;
    QRect stripsStart; // «начало книги» under the strips
    QRect stripsEnd; // «конец книги»
    // The share that fills a bar's whole plot; it stays 0 when no book has a positive share.
    double maxShare = 0;
    QSize size;
};

TotalsCharts::TotalsCharts(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor wouldn't
    // change over a mark.
    setMouseTracking(true);
    // Qt then leaves the background unpainted, so each paint event has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Clear();
}

void TotalsCharts::SetTotals(const LineTotals& totals)
{
    totals_ = totals;
    shown_ = true;
    // MakeLayout reads totals_, so this has to come after the assignment. The height depends on
    // the fonts and the number of books, not on the width.
    setMinimumHeight(MakeLayout(this, std::max(width(), kPictureMinWidth)).size.height());
    updateGeometry();
    update();
}

void TotalsCharts::Clear()
{
    totals_ = LineTotals();
    shown_ = false;
    setMinimumHeight(MakeLayout(this, std::max(width(), kPictureMinWidth)).size.height());
    updateGeometry();
    update();
}

QSize TotalsCharts::sizeHint() const
{
    return MakeLayout(this, kPictureMinWidth).size;
}

TotalsCharts::Layout TotalsCharts::MakeLayout(const QPaintDevice* device, int width) const
{
    Layout layout;
    layout.font = font();
    layout.titleFont = TitleFont(font());
    // The same font can measure differently on a screen, an image or an SVG generator, so the
    // metrics are taken for the device that will be drawn on.
    const QFontMetrics metrics(layout.font, device);
    const QFontMetrics titleMetrics(layout.titleFont, device);
    const int rowHeight = std::max(metrics.height() + 6, 16);
    const int titleHeight = titleMetrics.height() + 8;
    const QList<BookTotals>& books = totals_.books;

    // Both charts share these two column widths, so a book's bar and strip start and end at the
    // same x.
    int labelWidth = 0;
    int valueWidth = 0;
    for (const BookTotals& book : books) {
        layout.maxShare = std::max(layout.maxShare, book.SentencesPerMillion());
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(BookCaption(book.book)));
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(ShareText(book.SentencesPerMillion())));
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(CountText(book.sentences)));
    }
    // Titles take at most a third of the width; the rest is cut with an ellipsis.
    labelWidth = std::clamp(labelWidth + 10, 60, std::max(60, width / 3));
    valueWidth += 10;
    const int plotLeft = kMargin + labelWidth;
    // At width 600 a long title is capped at 200, so plotLeft is 208; a valueWidth of 60 then
    // leaves 600 - 8 - 60 - 208 = 324 for the plot. In a narrow widget the minimum wins, and
    // layout.size comes out wider than the width asked for.
    const int plotWidth = std::max(kPlotMinWidth, width - kMargin - valueWidth - plotLeft);
    const int valueLeft = plotLeft + plotWidth + 6;

    int y = kMargin;
    // A chart's title, then a row per book, the plot inset from the row's top and bottom.
    const auto addChart = [&](QRect& title, Layout::Rows& rows, int inset) {
        title = QRect(kMargin, y, width - 2 * kMargin, titleHeight);
        y += titleHeight;
        for (qsizetype i = 0; i < books.size(); ++i, y += rowHeight) {
            rows.labels.append(QRect(kMargin, y, labelWidth - 6, rowHeight));
            rows.plots.append(QRect(plotLeft, y + inset, plotWidth, rowHeight - 2 * inset));
            rows.values.append(QRect(valueLeft, y, valueWidth, rowHeight));
        }
    };
    // addChart moves y on, so the order of the calls is the order down the page.
    addChart(layout.barsTitle, layout.bars, 3);
    y += kGap;
    addChart(layout.stripsTitle, layout.strips, 2);
    layout.stripsStart = QRect(plotLeft, y, plotWidth / 2, metrics.height() + 2);
    // Takes what integer halving leaves over, so the two captions cover the plot exactly: 101
    // pixels split into 50 and 51.
    layout.stripsEnd = QRect(plotLeft + plotWidth / 2, y, plotWidth - plotWidth / 2, metrics.height() + 2);
    y += metrics.height() + 2 + kMargin;
    layout.size = QSize(std::max(width, plotLeft + plotWidth + valueWidth + kMargin), y);
    return layout;
}

void TotalsCharts::Paint(QPainter& painter, const Layout& layout) const
{
    painter.fillRect(QRect(QPoint(0, 0), layout.size), Qt::white);
    const QFontMetrics metrics(layout.font, painter.device());
    const QList<BookTotals>& books = totals_.books;
    // shown_ tells a search without results from no search yet; the list of books is empty in both
    // cases.
    const QString noBooks
        = shown_ ? QStringLiteral("Ничего не найдено.") : QStringLiteral("Статистика появится после поиска.");

    painter.setFont(layout.titleFont);
    painter.setPen(Qt::black);
    painter.drawText(layout.barsTitle, Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Предложений на миллион слов книги"));
    painter.drawText(layout.stripsTitle, Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Где в книгах найденные предложения (отметка — предложение)"));
    painter.setFont(layout.font);
    if (books.isEmpty()) {
        painter.setPen(kQuietText);
        painter.drawText(layout.barsTitle.translated(0, layout.barsTitle.height()),
            Qt::AlignLeft | Qt::AlignVCenter, noBooks);
        return;
    }
    for (qsizetype i = 0; i < books.size(); ++i) {
        const BookTotals& book = books.at(i);
        // Cut once for both charts, since their label columns are equally wide.
        const QString caption
            = metrics.elidedText(BookCaption(book.book), Qt::ElideRight, layout.bars.labels.at(i).width());
        painter.setPen(Qt::black);
        painter.drawText(layout.bars.labels.at(i), Qt::AlignRight | Qt::AlignVCenter, caption);
        painter.drawText(layout.strips.labels.at(i), Qt::AlignRight | Qt::AlignVCenter, caption);

        const QRect room = layout.bars.plots.at(i);
        const double share = book.SentencesPerMillion();
        if (share > 0 && layout.maxShare > 0) {
            // A share of 2 against a maximum of 8 takes 50 of 200 pixels. A tiny share still gets
            // one pixel, so it can be told from none.
            const int length = std::max(1, int(std::lround(share / layout.maxShare * room.width())));
            painter.fillRect(QRect(room.topLeft(), QSize(length, room.height())), kBarColour);
        }
        // A book without words has no rate, which the dash keeps apart from a real zero.
        painter.drawText(layout.bars.values.at(i), Qt::AlignLeft | Qt::AlignVCenter,
            book.words > 0 ? ShareText(share) : QStringLiteral("—"));

        const QRect strip = layout.strips.plots.at(i);
        painter.fillRect(strip, kStripColour);
        painter.setPen(kStripBorder);
        // drawRect puts its right and bottom lines one pixel outside the given rectangle, so it is
        // shrunk to keep the border within the strip.
        painter.drawRect(strip.adjusted(0, 0, -1, -1));
        painter.setPen(kMarkColour);
        for (int32_t id : book.hitSentenceIds) {
            // Sentences close together can share a pixel: 3,000 sentences on 300 pixels put about
            // ten on each.
            const int x = MarkX(strip, book, id);
            painter.drawLine(x, strip.top() + 1, x, strip.bottom() - 1);
        }
        painter.setPen(Qt::black);
        painter.drawText(
            layout.strips.values.at(i), Qt::AlignLeft | Qt::AlignVCenter, CountText(book.sentences));
    }
    painter.setPen(kQuietText);
    painter.drawText(layout.stripsStart, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("начало книги"));
    painter.drawText(layout.stripsEnd, Qt::AlignRight | Qt::AlignTop, QStringLiteral("конец книги"));
}

void TotalsCharts::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Layout layout = MakeLayout(this, width());
    // Enlarged only after the layout is made, so the white area grows but no rectangle moves.
    layout.size = layout.size.expandedTo(size()); // the white reaches the edges
    Paint(painter, layout);
}

std::optional<DispersionMark> TotalsCharts::MarkAt(const QPoint& point) const
{
    // Made for the same width as in paintEvent, so the hit areas match what is on screen.
    const Layout layout = MakeLayout(this, width());
    for (qsizetype i = 0; i < layout.strips.plots.size(); ++i) {
        const QRect strip = layout.strips.plots.at(i);
        if (point.y() < strip.top() || point.y() > strip.bottom())
            continue;
        // Strips don't overlap vertically, so once the row is found no later one can match.
        if (point.x() < strip.left() - kMarkReach || point.x() > strip.right() + kMarkReach)
            return std::nullopt;
        const BookTotals& book = totals_.books.at(i);
        std::optional<DispersionMark> nearest;
        // One more than the reach, so a mark exactly three pixels away still counts. Between
        // equally near marks the one listed first wins: with marks at 100 and 104 and the pointer
        // at 102, it is the first in hitSentenceIds.
        int nearestDistance = kMarkReach + 1;
        for (int32_t id : book.hitSentenceIds) {
            const int distance = std::abs(MarkX(strip, book, id) - point.x());
            if (distance < nearestDistance) {
                nearestDistance = distance;
                // The book is an index into totals_.books, so it is good only until the totals are
                // replaced.
                nearest = DispersionMark { int(i), id };
            }
        }
        return nearest;
    }
    return std::nullopt;
}

std::optional<QPoint> TotalsCharts::MarkPoint(const DispersionMark& mark) const
{
    // The index is checked before the book is read, so a mark kept from earlier totals gives no
    // point instead of a bad access. For a valid mark the result is at mid-height of the strip.
    if (mark.book < 0 || mark.book >= totals_.books.size()
        || !totals_.books.at(mark.book).hitSentenceIds.contains(mark.sentenceId))
        return std::nullopt;
    const QRect strip = MakeLayout(this, width()).strips.plots.at(mark.book);
    return QPoint(MarkX(strip, totals_.books.at(mark.book), mark.sentenceId), strip.center().y());
}

void TotalsCharts::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (const auto mark = MarkAt(event->position().toPoint()))
        emit markClicked(*mark);
}

bool TotalsCharts::event(QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const bool onMark = MarkAt(static_cast<QMouseEvent*>(event)->position().toPoint()).has_value();
        // The move is not used up here: it goes on to QWidget::event below.
        setCursor(onMark ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    // Returning true marks the tooltip request as handled, also when there was nothing to show.
    return true;
}

QString TotalsCharts::ToolTipAt(const QPoint& point) const
{
    // Marks lie inside the rows tested below, so they have to be tried first or the row's text
    // would hide theirs.
    if (const auto mark = MarkAt(point)) {
        return QStringLiteral("Предложение %1 — щёлкните, чтобы увидеть фрагмент")
            .arg(QString::number(mark->sentenceId));
    }
    const Layout layout = MakeLayout(this, width());
    for (qsizetype i = 0; i < totals_.books.size(); ++i) {
        const BookTotals& book = totals_.books.at(i);
        // Joining the label with the value also takes in the plot between them, so the whole row
        // answers.
        const bool onRow = layout.bars.labels.at(i).united(layout.bars.values.at(i)).contains(point)
            || layout.strips.labels.at(i).united(layout.strips.values.at(i)).contains(point);
        if (!onRow)
            continue;
        // The word count follows «из», hence the genitive forms: «из 1 слова», but «из 2 слов».
        return QStringLiteral("%1\n%2 в книге из %3: %4 на миллион слов")
            .arg(BookCaption(book.book),
                CountWithNoun(book.sentences, "предложение", "предложения", "предложений"),
                CountWithNoun(book.words, "слова", "слов", "слов"), ShareText(book.SentencesPerMillion()));
    }
    return {};
}

int TotalsCharts::PictureWidth() const
{
    return std::max(width(), kPictureMinWidth);
}

QImage TotalsCharts::Picture() const
{
    // The picture's size is known only after the layout, so a one-pixel image of the same format
    // supplies the font metrics.
    QImage probe(1, 1, QImage::Format_RGB32);
    const Layout layout = MakeLayout(&probe, PictureWidth());
    QImage image(layout.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Paint(painter, layout);
    return image;
}

Status TotalsCharts::SavePicture(const QString& path) const
{
    // A name with another ending, or with none, is written as PNG; the name itself isn't changed.
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? SaveSvg(path) : SavePng(path);
}

namespace {

Status WriteFailure(const QString& path, const QString& reason)
{
    return Status::Failed(QStringLiteral("Не удалось записать рисунок в файл «%1»: %2")
                              .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

Status TotalsCharts::SavePng(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an earlier picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteFailure(path, file.errorString());
    if (!Picture().save(&file, "PNG")) {
        file.cancelWriting();
        return WriteFailure(path, QStringLiteral("рисунок не записан"));
    }
    return file.commit() ? Status::Ok() : WriteFailure(path, file.errorString());
}

Status TotalsCharts::SaveSvg(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteFailure(path, file.errorString());
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    // Has to precede MakeLayout, which measures the fonts through the generator: point sizes turn
    // into pixels by this resolution.
    generator.setResolution(QImage(1, 1, QImage::Format_RGB32).logicalDpiX()); // as the PNG
    generator.setTitle(QStringLiteral("Строфалин: «%1»").arg(totals_.queryLine));
    generator.setDescription(QStringLiteral("Предложений на миллион слов и распределение по книгам"));
    const Layout layout = MakeLayout(&generator, PictureWidth());
    // Size and view box must be set before the painter begins, as they go into the SVG header.
    generator.setSize(layout.size);
    generator.setViewBox(QRect(QPoint(0, 0), layout.size));
    {
        // The inner block ends the painter before commit, because the generator completes the
        // document only when painting ends.
        QPainter painter;
        if (!painter.begin(&generator)) {
            file.cancelWriting();
            return WriteFailure(path, QStringLiteral("рисунок не записан"));
        }
        Paint(painter, layout);
    }
    return file.commit() ? Status::Ok() : WriteFailure(path, file.errorString());
}
