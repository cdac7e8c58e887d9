// Titles and columns that must show whole at the windows' first sizes, offscreen.
#include "ui/WindowFit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxTitle, AShortTextStillLeavesRoomForTheWholeCaption)
{
    const QString caption = QStringLiteral("Что делать с файлами?");
    QMessageBox box(
        QMessageBox::Question, caption, QStringLiteral("Да?"), QMessageBox::Yes | QMessageBox::No);
    KeepTitleReadable(box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_GE(box.width(), WidthForTitle(caption));
    // More than the caption's own width in our font: the window manager's is larger.
    EXPECT_GT(WidthForTitle(caption), box.fontMetrics().horizontalAdvance(caption) + 100);
}

// The file dialog of Qt's own, as the program shows it where the desktop has none.
class FileDialogFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && settings.isValid());
        // The dialog keeps its column widths in the user's Qt settings: keep them
        // out of the test, and the test out of them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QFile file(dir.filePath("Толстой. Война и мир, том первый.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1023 * 1024 + 1000, 'x')); // "1023.98 KiB": the widest size text
        file.close();
        qApp->installEventFilter(&fit);
    }
    void TearDown() override { qApp->removeEventFilter(&fit); }

    // Shows the dialog and waits until its view lists the file.
    void ShowAndRead(QFileDialog& dialog)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QElapsedTimer clock;
        clock.start();
        while (model->rowCount(model->index(dir.path())) < 1 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(model->rowCount(model->index(dir.path())), 1);
        QTest::qWait(50); // the fit runs after the folder has arrived
    }

    QTemporaryDir dir;
    QTemporaryDir settings;
    FileDialogFit fit;
};

TEST_F(FileDialogFitTest, SizeTypeAndDateShowWhole)
{
    QFileDialog dialog(nullptr, QStringLiteral("Сохранить результаты"), dir.path());
    ShowAndRead(dialog);
    EXPECT_GE(dialog.width(), 820);
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QModelIndex file = tree->model()->index(0, 0, tree->rootIndex());
    for (int column = 1; column <= 3; ++column) {
        const QString text = file.siblingAtColumn(column).data().toString();
        ASSERT_FALSE(text.isEmpty()) << column;
        EXPECT_GT(tree->header()->sectionSize(column), tree->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
}

TEST_F(FileDialogFitTest, AWiderColumnIsKept)
{
    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    tree->header()->resizeSection(1, 400); // as the user left it last time
    ShowAndRead(dialog);
    EXPECT_EQ(tree->header()->sectionSize(1), 400);
}

} // namespace
