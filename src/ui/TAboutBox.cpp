/*
 * Draws a face in nine directions and shows the one that looks toward the mouse cursor, in a
 * dialog of fixed layout. The constructor renders all nine portraits into labels stacked at one
 * spot and hides them; from then on a timer reads the cursor, PortraitFor turns its place into a
 * number from 1 to 9, and ShowPortrait leaves just that label visible. PortraitFor and
 * PortraitPixmap share the numbering, row by row from the top left, so a change in one must be
 * made in the other.
 */
#include "ui/TAboutBox.h"

#include "ui/AppState.h"
#include "ui/HelpLinks.h"

#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr QPoint kPictureOffset(5, 16); // the pictures' place in the panel
constexpr int kPictureSize = 100;

// Tells whether a value lies before, within or after a stretch; the start belongs to it, the end
// does not. With start 100 and length 100, 99 gives 0, 100 and 199 give 1, and 200 gives 2.
int Band(int value, int start, int length)
{
    if (value < start)
        return 0;
    return value < start + length ? 1 : 2;
}

QFont AboutFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    // The families are tried in order, so a system without the first one falls back to the DejaVu
    // fonts.
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans") });
    return font;
}

QLabel* PlacedLabel(QWidget* parent, const QString& text, QPoint at, bool bold)
{
    auto* label = new QLabel(text, parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(at);
    // No layout manages these labels, so each takes its size from its text, and only after the
    // bold font is set, which needs more room.
    label->adjustSize();
    return label;
}

} // namespace

QPixmap PortraitPixmap(int number)
{
    // Numbers outside 1 to 9 are pulled to the nearest end. Number 6 gives index 5, so dx is 1 and
    // dy is 0: looking right, level.
    const int index = qBound(1, number, 9) - 1;
    const qreal dx = index % 3 - 1; // -1 left, 0 ahead, 1 right
    const qreal dy = index / 3 - 1; // -1 up, 0 level, 1 down

    QPixmap pixmap(kPictureSize, kPictureSize);
    // A new pixmap's contents are undefined until filled, and the corners around the head are
    // never painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor skin(0xf1, 0xc9, 0xa5);
    const QColor hair(0x5a, 0x47, 0x3a);
    const QColor line(0x4a, 0x3a, 0x30);
    const QPointF face(50 + dx * 3, 52 + dy * 2); // the head turns a little with the gaze

    // Shoulders and collar.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4b, 0x5d, 0x7a));
    // Reaches down to 124, beyond the picture's 100, so only the curve of the shoulders shows.
    p.drawEllipse(QRectF(14, 84, 72, 40));
    p.setBrush(QColor(0xf3, 0xef, 0xe4));
    p.drawPolygon(QPolygonF({ QPointF(42, 84), QPointF(50, 96), QPointF(58, 84) }));
    // Hair behind, ears, face.
    p.setBrush(hair);
    // Later shapes cover earlier ones: the face drawn over this ellipse leaves a rim of hair 5
    // wide at the sides and 8 at the top.
    p.drawEllipse(QRectF(face.x() - 31, face.y() - 40, 62, 66));
    p.setPen(QPen(line, 1));
    p.setBrush(skin);
    // The ears take back 2 of the 3 pixels the face moves sideways, so they seem to stay behind as
    // the head turns.
    p.drawEllipse(QRectF(face.x() - 33 - dx * 2, face.y() - 6, 10, 16));
    p.drawEllipse(QRectF(face.x() + 23 - dx * 2, face.y() - 6, 10, 16));
    p.drawEllipse(QRectF(face.x() - 26, face.y() - 32, 52, 64));
    // Fringe.
    p.setPen(Qt::NoPen);
    p.setBrush(hair);
    QPainterPath fringe;
    fringe.moveTo(face + QPointF(-26, -8));
    fringe.cubicTo(face + QPointF(-24, -38), face + QPointF(24, -38), face + QPointF(26, -8));
    fringe.cubicTo(face + QPointF(12, -22), face + QPointF(-8, -18), face + QPointF(-26, -8));
    p.drawPath(fringe);

    // Eyes: the pupils and the brows show where he looks.
    for (int side : { -1, 1 }) {
        const QPointF eye = face + QPointF(side * 11 + dx * 2, -2 + dy * 2);
        p.setPen(QPen(line, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(eye, 6.5, 4.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3b, 0x5b, 0x7a));
        // Sideways the pupil stays inside the white: 3.2 of shift plus its radius of 2.8 is 6.0,
        // against a half-width of 6.5.
        p.drawEllipse(eye + QPointF(dx * 3.2, dy * 1.8), 2.8, 2.8);
        p.setBrush(Qt::black);
        p.drawEllipse(eye + QPointF(dx * 3.2, dy * 1.8), 1.3, 1.3);
        p.setPen(QPen(hair, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(eye + QPointF(-6, -7 + dy), eye + QPointF(6, -8 + dy));
    }
    // Nose and mouth follow the turn of the head.
    p.setPen(QPen(line, 1.4, Qt::SolidLine, Qt::RoundCap));
    // The mouth is an open path, which drawPath would fill with the black brush left from the
    // pupils.
    p.setBrush(Qt::NoBrush);
    const QPointF nose = face + QPointF(dx * 4, 10 + dy * 2);
    p.drawPolyline(QPolygonF({ nose + QPointF(-dx, -9), nose + QPointF(dx * 3, 0), nose + QPointF(-3, 1) }));
    QPainterPath mouth;
    const QPointF centre = face + QPointF(dx * 4, 20 + dy * 2);
    mouth.moveTo(centre + QPointF(-8, 0));
    mouth.quadTo(centre + QPointF(0, 5), centre + QPointF(8, 0));
    p.drawPath(mouth);
    return pixmap;
}

TAboutBox::TAboutBox(AppState& state, QWidget* parent)
    : QDialog(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    // Set before the children are made: they inherit it, and PlacedLabel measures its text with
    // it.
    setFont(AboutFont());
    // The children sit at absolute coordinates, so the box must not be resized.
    setFixedSize(336, 242);
    setWindowFlags(
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(8, 8, 320, 195);

    for (int i = 0; i < 9; ++i) {
        Images[i] = new QLabel(Panel1);
        Images[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        Images[i]->setGeometry(QRect(kPictureOffset, QSize(kPictureSize, kPictureSize)));
        Images[i]->setAttribute(Qt::WA_TranslucentBackground);
        Images[i]->setPixmap(PortraitPixmap(i + 1));
        // Hidden explicitly, so that VisiblePortrait gives 0 until the first tick.
        Images[i]->hide();
    }

    ProductName = PlacedLabel(Panel1, QStringLiteral("Строфалин"), QPoint(110, 21), true);
    Version = PlacedLabel(Panel1, QStringLiteral("Версия 2.0"), QPoint(111, 51), true);
    Copyright = PlacedLabel(
        Panel1, QStringLiteral("© Разработчики «Строфалина», 2026, Москва"), QPoint(5, 130), false);

    Comments = new QLabel(Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    // The link target is only a name: QLabel reports the click through linkActivated, and the
    // handler below opens the page without looking at it. The shown text is escaped because the
    // label reads it as HTML.
    Comments->setText(
        QStringLiteral("<a href=\"product\">%1</a>").arg(HelpLinks::HomePageText().toHtmlEscaped()));
    Comments->setTextFormat(Qt::RichText);
    Comments->setWordWrap(true);
    Comments->setCursor(Qt::PointingHandCursor);
    Comments->setGeometry(5, 149, 310, 40);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(Comments, &QLabel::linkActivated, this, [this] { HelpLinks::OpenProductPage(state_); });

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(110, 209, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Runs for as long as the program does, so a portrait already shows when the box opens.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);
    Timer1->start();
}

// For a box at (200, 100) the reference square starts at (205, 116). A cursor at (250, 90) is in
// column 1 and row 0, which gives 2, looking straight up; one at (400, 300) gives 9, down to the
// right.
int TAboutBox::PortraitFor(QPoint cursor, QPoint boxTopLeft)
{
    // The frame, the caption and the panel's own offset are left out on purpose:
    // the reference square sits a little above and left of the picture as drawn.
    const QPoint corner = boxTopLeft + kPictureOffset;
    const int column = Band(cursor.x(), corner.x(), kPictureSize);
    const int row = Band(cursor.y(), corner.y(), kPictureSize);
    return 3 * row + column + 1;
}

int TAboutBox::VisiblePortrait() const
{
    for (int i = 0; i < 9; ++i) {
        // isHidden asks for the label's own state; isVisible would be false for all nine while the
        // dialog is closed.
        if (!Images[i]->isHidden())
            return i + 1;
    }
    return 0;
}

void TAboutBox::Timer1Timer()
{
    // The frame's corner, caption included, is what PortraitFor expects, in the same screen
    // coordinates as the cursor.
    ShowPortrait(PortraitFor(QCursor::pos(), frameGeometry().topLeft()));
}

void TAboutBox::ShowPortrait(int number)
{
    for (int i = 0; i < 9; ++i)
        Images[i]->setVisible(i + 1 == number);
}
