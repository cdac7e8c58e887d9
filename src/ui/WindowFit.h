#pragma once

#include <QObject>

class QFileDialog;
class QMessageBox;
class QSize;
class QString;
class QWidget;

// The smallest width at which a window manager's title bar shows this title
// in full beside its icon and buttons. The bar's font is the window manager's,
// not ours, so the estimate is generous: our font in bold, a quarter larger.
int WidthForTitle(const QString& title);

// What the window manager's frame adds to a window's size: measured once the
// window has been shown with its frame, estimated generously before.
QSize FrameAllowance(const QWidget& window);

// A message box sizes itself to its text; after a short text ("Операция
// завершена!") the title bar would be too narrow for the caption. This holds
// the box at least WidthForTitle wide.
void KeepTitleReadable(QMessageBox& box);

// Qt's own file dialog (where the desktop offers none) opens small, with
// columns sized for short English texts, so sizes and dates are cut to
// "12…iB". This filter, installed on the application, gives every such dialog
// a roomier first size and widens its detail columns to what they show once a
// folder has been read. It only ever widens: widths the user set are kept.
class FileDialogFit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Widens the columns of one dialog, and its places on the left, to the
    // texts they hold now.
    static void FitColumns(QFileDialog& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit(QFileDialog& dialog);
    static void FitSidebar(QFileDialog& dialog);
};
