/*
 * Redraws the banner picture whenever the label gets a non-empty size and reports a left button
 * released inside it.
 */
#include "ui/ClickableBanner.h"

#include "ui/Icons.h"

#include <QMouseEvent>
#include <QResizeEvent>

ClickableBanner::ClickableBanner(int height, QWidget* parent)
    : QLabel(parent)
{
    setFixedHeight(height);
    // An explicit minimum replaces the pixmap's own, so a layout can narrow the banner again.
    setMinimumWidth(1);
    setCursor(Qt::PointingHandCursor);
    setScaledContents(true);
}

void ClickableBanner::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!event->size().isEmpty())
        setPixmap(BannerPixmap(event->size()));
}

void ClickableBanner::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
