#include "ui/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

namespace {

// Room for the frame's icon, its three buttons and the margins between them.
constexpr int kTitleBarControlsWidth = 150;
// A title bar and borders as common window managers draw them, with room to spare.
constexpr QSize kEstimatedFrame(16, 40);
constexpr QSize kFileDialogSize(820, 480);
// A very long type name ("… document") may be cut rather than push the name off.
constexpr int kWidestDetailColumn = 260;
constexpr int kWidestSidebar = 200;
constexpr const char* kFittedProperty = "strofalinFitted";

} // namespace

int WidthForTitle(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.25);
    else
        font.setPixelSize(font.pixelSize() * 5 / 4);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarControlsWidth;
}

QSize FrameAllowance(const QWidget& window)
{
    const QSize measured = window.frameGeometry().size() - window.geometry().size();
    return measured.height() > 0 ? measured : kEstimatedFrame;
}

// The box ignores a minimum width of its own; a spacer row across its grid
// holds the layout, and so the box, wide enough.
void KeepTitleReadable(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(WidthForTitle(box.windowTitle()), 0, QSizePolicy::Minimum),
        grid->rowCount(), 0, 1, grid->columnCount());
}

void FileDialogFit::FitColumns(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || !tree->model())
        return;
    QHeaderView* header = tree->header();
    const QAbstractItemView* view = tree; // where sizeHintForColumn is public
    // Column 0, the name, takes what is left; size, type and date show in full.
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int wanted = qMin(
            qMax(view->sizeHintForColumn(column), header->sectionSizeHint(column)), kWidestDetailColumn);
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
    }
    FitSidebar(dialog);
}

// The places on the left ("Компьютер", the home folder) keep their names whole;
// the room comes from the folder view beside them.
void FileDialogFit::FitSidebar(QFileDialog& dialog)
{
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!splitter || !sidebar || splitter->count() != 2 || splitter->indexOf(sidebar) != 0)
        return;
    const int wanted = qMin(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth()
            + sidebar->verticalScrollBar()->sizeHint().width(),
        kWidestSidebar);
    QList<int> sizes = splitter->sizes();
    const int missing = wanted - sizes.at(0);
    if (missing <= 0 || sizes.at(1) - missing < kWidestSidebar)
        return;
    sizes[0] += missing;
    sizes[1] -= missing;
    splitter->setSizes(sizes);
}

bool FileDialogFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched))
            Fit(*dialog);
    }
    return QObject::eventFilter(watched, event);
}

void FileDialogFit::Fit(QFileDialog& dialog)
{
    // A desktop's own dialog has no view of ours to fit; each dialog is fitted once.
    if (!dialog.findChild<QTreeView*>(QStringLiteral("treeView"))
        || dialog.property(kFittedProperty).toBool())
        return;
    dialog.setProperty(kFittedProperty, true);

    // The show event comes before the window is mapped: grow about the centre it was given.
    const QRect before = dialog.geometry();
    const int dw = qMax(0, kFileDialogSize.width() - before.width());
    const int dh = qMax(0, kFileDialogSize.height() - before.height());
    dialog.setGeometry(before.adjusted(-dw / 2, -dh / 2, dw - dw / 2, dh - dh / 2));

    // The folder is read on a thread of the model's; fit again whenever one arrives.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        connect(model, &QFileSystemModel::directoryLoaded, &dialog,
            [&dialog] { QTimer::singleShot(0, &dialog, [&dialog] { FitColumns(dialog); }); });
    }
    FitColumns(dialog);
}
