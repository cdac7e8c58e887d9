#pragma once

#include <QIcon>

// ImageList1: the 24 icons (16 by 16) shared by the menus and buttons of the
// main, build and progress windows, by their place in the list (0..23).
QIcon AppIcon(int index);

// The banner picture of the build and progress windows and the left-hand
// picture of the main window, drawn for the given size.
QPixmap BannerPixmap(const QSize& size);
