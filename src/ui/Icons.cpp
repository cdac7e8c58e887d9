/*
 * Paints the program's icons and its banner with QPainter at run time. AppIcon checks the index
 * and, on the first request for it, has DrawIconPixmap paint the picture at two sizes, then keeps
 * the QIcon for later calls. DrawIconPixmap sets up a scaled painter, and DrawIcon picks the
 * picture by number and builds it from small helpers. These share the painter and leave their pen
 * and brush set, so the order of steps within a picture matters. BannerPixmap stands apart: it
 * works in real pixels and keeps nothing between calls.
 */
#include "ui/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace {

// Sizes the cache in AppIcon and bounds its index, so it must grow together with the cases of
// DrawIcon.
constexpr int kIconCount = 24;

// Colours shared by the pictures, so that the set reads as one family.
const QColor kInk(0x33, 0x3d, 0x4f);
const QColor kPaper(0xfb, 0xfb, 0xf7);
const QColor kGreen(0x2e, 0x9d, 0x4a);
const QColor kRed(0xc8, 0x35, 0x35);
const QColor kBlue(0x2f, 0x6d, 0xc4);
const QColor kYellow(0xe8, 0xb9, 0x3a);
const QColor kDatabase(0x5b, 0x86, 0xa8);

void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// Lines lie 2 units apart: from top 4.5, five of them end at 12.5, inside a page that reaches
// 14.5.
void TextLines(QPainter& p, qreal left, qreal top, qreal width, int count)
{
    p.setPen(QPen(QColor(0x8a, 0x94, 0xa6), 1));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + 2 * i), QPointF(left + width, top + 2 * i));
}

void Disc(QPainter& p, const QColor& colour, const QRectF& r)
{
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawEllipse(r);
}

void Plus(QPainter& p, const QColor& colour, QPointF centre, qreal arm)
{
    // A flat cap ends the stroke exactly at the arm's length; with arm 4 around (8, 8) it runs
    // from 4 to 12.
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

void Cross(QPainter& p, const QColor& colour, QPointF centre, qreal arm, qreal width = 2.0)
{
    // The round caps reach half the pen's width beyond the arm, so a cross takes a little more
    // room than its arm says.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre - QPointF(arm, arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

void Cylinder(QPainter& p, const QRectF& r)
{
    const qreal capHeight = 4;
    QPainterPath body;
    // The outline goes down the left side, round the lower half of the bottom ellipse and up the
    // right side. In arcTo, 180 degrees is the left end and a positive sweep runs
    // counter-clockwise, so it passes the bottom and ends at the right. The top stays open, as the
    // lid drawn next covers it.
    body.moveTo(r.left(), r.top() + capHeight / 2);
    body.lineTo(r.left(), r.bottom() - capHeight / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - capHeight, r.width(), capHeight), 180, 180);
    body.lineTo(r.right(), r.top() + capHeight / 2);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kDatabase);
    p.drawPath(body);
    p.setBrush(kDatabase.lighter(150));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), capHeight));
    p.setPen(QPen(kDatabase.lighter(170), 1));
    // drawArc counts in sixteenths of a degree, unlike arcTo above, hence the factor 16. The arc
    // is the lower half of an ellipse set one cap height below the lid.
    p.drawArc(QRectF(r.left(), r.top() + 4, r.width(), capHeight), 180 * 16, 180 * 16);
}

void Glyph(QPainter& p, const QColor& colour, const QString& text, const QRectF& r, int pixelSize = 11)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size follows the painter's scale: 11 units of the 16-unit grid become 22 pixels in a
    // 32-pixel icon.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void Folder(QPainter& p)
{
    p.setPen(QPen(kYellow.darker(150), 1));
    p.setBrush(kYellow.darker(115));
    // Painted from back to front: the tab, the back wall, then the slanted front, whose lower edge
    // is shifted 2 units left and which hides part of the wall.
    p.drawRect(QRectF(1.5, 3.5, 6, 3));
    p.drawRect(QRectF(1.5, 4.5, 12, 9));
    QPolygonF front({ QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) });
    p.setBrush(kYellow);
    p.drawPolygon(front);
}

// Coordinates are in a 16 by 16 grid. Many outlines lie on half units so that a pen of width 1
// fills whole pixels: a line at x = 3.5 covers 3 to 4, which stays sharp under antialiasing. The
// case numbers are the indexes callers pass to AppIcon, so reordering them changes the pictures
// shown elsewhere.
void DrawIcon(QPainter& p, int index)
{
    switch (index) {
    case 0: // document
        Page(p, QRectF(3.5, 1.5, 9, 13));
        TextLines(p, 5.5, 4.5, 5, 5);
        break;
    case 1: // add
        Disc(p, kGreen, QRectF(1.5, 1.5, 13, 13));
        Plus(p, Qt::white, QPointF(8, 8), 4);
        break;
    case 2: // up
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({ QPointF(8, 2), QPointF(14, 9), QPointF(10.5, 9), QPointF(10.5, 14),
            QPointF(5.5, 14), QPointF(5.5, 9), QPointF(2, 9) }));
        break;
    case 3: // down
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({ QPointF(8, 14), QPointF(14, 7), QPointF(10.5, 7), QPointF(10.5, 2),
            QPointF(5.5, 2), QPointF(5.5, 7), QPointF(2, 7) }));
        break;
    case 4: // search
        p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
        // The handle starts about 5.7 units from the lens centre (6, 6), whose radius is 4.5. Its
        // round cap adds 1.2 and so closes the gap to the rim.
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(QColor(0xcf, 0xe6, 0xf7));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        break;
    case 5: { // settings
        p.setPen(QPen(QColor(0x6b, 0x72, 0x80), 3, Qt::SolidLine, Qt::FlatCap));
        // Four bars through the centre, 45 degrees apart, make eight teeth. Without save and
        // restore in the loop the turns would add up. The disc of radius 5 then covers all but the
        // last 2 units of each tooth.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(-7, 0), QPointF(7, 0));
            p.restore();
        }
        Disc(p, QColor(0x9a, 0xa1, 0xad), QRectF(3, 3, 10, 10));
        Disc(p, kPaper, QRectF(6, 6, 4, 4));
        break;
    }
    case 6: // fault report: a bug
        p.setPen(QPen(kInk, 1));
        // The legs go first, so that the body covers their middle and only the ends show.
        p.drawLine(QPointF(2, 6), QPointF(14, 6));
        p.drawLine(QPointF(2, 10), QPointF(14, 10));
        p.drawLine(QPointF(3, 14), QPointF(13, 14));
        p.drawLine(QPointF(6, 2), QPointF(7, 4));
        p.drawLine(QPointF(10, 2), QPointF(9, 4));
        Disc(p, kRed, QRectF(4.5, 4.5, 7, 10));
        Disc(p, kInk, QRectF(5.5, 2.5, 5, 4));
        break;
    case 7: { // clear: an eraser
        p.save();
        p.translate(8, 8);
        // Turned about the icon's centre, which is now the origin. The two rectangles meet at x =
        // 1.5, and restore() comes before the base line so that the line is level.
        p.rotate(-35);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xf0, 0x9a, 0xb0));
        p.drawRect(QRectF(-6.5, -3.5, 8, 7));
        p.setBrush(QColor(0x7f, 0xa7, 0xd9));
        p.drawRect(QRectF(1.5, -3.5, 5, 7));
        p.restore();
        p.setPen(QPen(kInk, 1));
        p.drawLine(QPointF(1, 15), QPointF(15, 15));
        break;
    }
    case 8: // copy
        Page(p, QRectF(1.5, 1.5, 8, 10));
        // Drawn second, its paper fill hides the overlapped corner of the first page.
        Page(p, QRectF(6.5, 4.5, 8, 10));
        TextLines(p, 8.5, 7.5, 4, 3);
        break;
    case 9: // existing database
        Cylinder(p, QRectF(2.5, 1.5, 11, 13));
        break;
    case 10: // clear list
        Page(p, QRectF(1.5, 1.5, 10, 13));
        TextLines(p, 3.5, 4.5, 6, 5);
        Cross(p, kRed, QPointF(11.5, 11.5), 3);
        break;
    case 11: // close
        Disc(p, kRed, QRectF(1.5, 1.5, 13, 13));
        Cross(p, Qt::white, QPointF(8, 8), 3);
        break;
    case 12: // e-mail
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF({ QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5) }));
        break;
    case 13: // help
        Disc(p, kBlue, QRectF(1.5, 1.5, 13, 13));
        Glyph(p, Qt::white, QStringLiteral("?"), QRectF(0, 0, 16, 16));
        break;
    case 14: // split into words
        Page(p, QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(kInk, 1.4));
        // Each dash is 2.5 long and starts 4 units after the last, which leaves gaps of 1.5.
        for (int x : { 3, 7, 11 })
            p.drawLine(QPointF(x, 5), QPointF(x + 2.5, 5));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        p.setPen(QPen(kGreen, 1.4));
        p.drawLine(QPointF(3, 11.5), QPointF(5.5, 11.5));
        p.drawLine(QPointF(7, 11.5), QPointF(9.5, 11.5));
        p.drawLine(QPointF(11, 11.5), QPointF(13, 11.5));
        break;
    case 15: // about
        Disc(p, kBlue, QRectF(1.5, 1.5, 13, 13));
        Glyph(p, Qt::white, QStringLiteral("i"), QRectF(0, 0, 16, 16));
        break;
    case 16: // online help: a globe
        Disc(p, QColor(0x3f, 0x9f, 0xc9), QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
        break;
    case 17: // remove
        Disc(p, kRed, QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        break;
    case 18: // new database
        Cylinder(p, QRectF(1.5, 1.5, 10, 12));
        // The badge comes after the cylinder so that it covers the lower right corner; disc and
        // plus share the centre (12, 12).
        Disc(p, kGreen, QRectF(8.5, 8.5, 7, 7));
        Plus(p, Qt::white, QPointF(12, 12), 2);
        break;
    case 19: // open
        Folder(p);
        break;
    case 20: // paste: a clipboard
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xb4, 0x8a, 0x5a));
        p.drawRect(QRectF(2.5, 2.5, 11, 13));
        Page(p, QRectF(4.5, 4.5, 7, 9));
        // Page has changed the brush, so it is set again for the clip, which is drawn last to lie
        // over the sheet's top edge.
        p.setBrush(QColor(0x9a, 0xa1, 0xad));
        p.drawRect(QRectF(5.5, 1.5, 5, 3));
        break;
    case 21: // exit: a door and an arrow
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0xa8, 0x6b, 0x3c));
        p.drawRect(QRectF(1.5, 1.5, 7, 13));
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 8), QPointF(14, 8));
        p.drawLine(QPointF(14, 8), QPointF(11, 5));
        p.drawLine(QPointF(14, 8), QPointF(11, 11));
        break;
    case 22: // save: a diskette
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0xdd, 0xe3, 0xea));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case 23: // cancel: a stop sign
        p.setPen(QPen(kRed.darker(130), 1));
        p.setBrush(kRed);
        // A square from 1.5 to 14.5 with each corner cut off by 3.5 units, hence the 5 and the 11.
        p.drawPolygon(QPolygonF({ QPointF(5, 1.5), QPointF(11, 1.5), QPointF(14.5, 5), QPointF(14.5, 11),
            QPointF(11, 14.5), QPointF(5, 14.5), QPointF(1.5, 11), QPointF(1.5, 5) }));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    default:
        break;
    }
}

QPixmap DrawIconPixmap(int index, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels, so it must be cleared before the picture is painted
    // over part of it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid onto the pixmap: at 32 the factor is 2, and a pen of width 1 becomes 2
    // pixels wide.
    p.scale(size / 16.0, size / 16.0);
    DrawIcon(p, index);
    return pixmap;
}

} // namespace

QIcon AppIcon(int index)
{
    // A null entry means not drawn yet. Nothing locks the array, so calls belong on the window
    // thread, where pixmaps are made anyway.
    static std::array<QIcon, kIconCount> icons;
    if (index < 0 || index >= kIconCount)
        return QIcon();
    if (icons[index].isNull()) {
        icons[index].addPixmap(DrawIconPixmap(index, 16));
        // Drawn afresh at double size rather than enlarged, so QIcon has a sharp picture to choose
        // on dense screens.
        icons[index].addPixmap(DrawIconPixmap(index, 32));
    }
    return icons[index];
}

QPixmap BannerPixmap(const QSize& size)
{
    // A size with a negative side, such as a default QSize, is replaced by 187 by 600.
    QPixmap pixmap(size.isValid() ? size : QSize(187, 600));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = pixmap.width();
    const qreal h = pixmap.height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x2b, 0x3a, 0x55));
    sky.setColorAt(0.6, QColor(0x3f, 0x5f, 0x7a));
    sky.setColorAt(1, QColor(0x7d, 0x9a, 0x9c));
    p.fillRect(pixmap.rect(), sky);

    // Faint lines of verse drifting down the band.
    p.setPen(QPen(QColor(255, 255, 255, 28), 2, Qt::SolidLine, Qt::RoundCap));
    const qreal firstLine = h >= w ? 40 : 8;
    // At a height of 600 the lines start at 40 and come every 14 pixels, which gives 40 of them,
    // the last at 586.
    for (int row = 0; row * 14 + firstLine < h; ++row) {
        const qreal y = row * 14 + firstLine;
        // The remainder runs from 0 to 10, so lengths lie between 0.35 and 0.75 of the width. They
        // look irregular but are the same at each drawing: rows 0, 1 and 2 give 0, 4 and 8, and
        // the pattern repeats after 11 rows.
        const qreal length = w * (0.35 + 0.4 * ((row * 37) % 11) / 10.0);
        p.drawLine(QPointF(18, y), QPointF(18 + length, y));
    }

    const bool upright = h >= w;
    // An open book: near the bottom of an upright band, at the left of a wide one.
    const qreal bookScale = qMin(1.0, (upright ? w : h) / 90.0);
    // The top of the fold between the pages. At 187 by 600 the scale is capped at 1 and the point
    // is (93.5, 520); at 400 by 60 the scale is 2/3 and it is about (54.7, 23.3).
    const QPointF spine
        = upright ? QPointF(w / 2, h - 80 * bookScale) : QPointF(70 * bookScale + 8, h / 2 - 10 * bookScale);
    p.setPen(QPen(QColor(0xf3, 0xef, 0xe4), 1.5));
    p.setBrush(QColor(0xf3, 0xef, 0xe4, 220));
    for (int side : { -1, 1 }) {
        // Carries the sign of the side, so x offsets use s and are mirrored, while y offsets use
        // bookScale and are equal on both pages.
        const qreal s = side * bookScale;
        QPainterPath page;
        // Goes out along the top edge, down the outer edge, back along the bottom to a point below
        // the spine, and closes up the fold.
        page.moveTo(spine);
        page.cubicTo(spine + QPointF(s * 20, -14 * bookScale), spine + QPointF(s * 45, -10 * bookScale),
            spine + QPointF(s * 62, -4 * bookScale));
        page.lineTo(spine + QPointF(s * 62, 30 * bookScale));
        page.cubicTo(spine + QPointF(s * 45, 24 * bookScale), spine + QPointF(s * 20, 22 * bookScale),
            spine + QPointF(0, 34 * bookScale));
        page.closeSubpath();
        p.drawPath(page);
    }

    // The program's name: written up an upright band, along a wide one.
    QFont font(QStringLiteral("DejaVu Serif"));
    // A fifth of the shorter side, but at least 12 pixels: 37 for a width of 187, 12 for a height
    // of 60.
    font.setPixelSize(qMax(12, int((upright ? w : h) / 5)));
    font.setItalic(true);
    p.setFont(font);
    p.setPen(QColor(0xf3, 0xef, 0xe4));
    p.save();
    if (upright) {
        // The shift must come before the turn, or it would run along the turned axes. Text then
        // climbs from 50 pixels above the spine point, and a third of the font size moves the
        // baseline so that the letters sit about the middle.
        p.translate(w / 2 + font.pixelSize() / 3.0, h - 80 * bookScale - 50);
        p.rotate(-90);
    } else {
        // Starts beyond the right page, whose edge is 62 * bookScale from the spine.
        p.translate(spine.x() + 70 * bookScale + 10, h / 2 + font.pixelSize() / 3.0);
    }
    p.drawText(QPointF(0, 0), QStringLiteral("Строфалин"));
    p.restore();
    return pixmap;
}
