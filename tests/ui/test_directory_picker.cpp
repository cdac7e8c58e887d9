// The directory picker and the scan behind "Добавить каталог", offscreen.
#include "settings/Settings.h"
#include "ui/DirectoryScanDialog.h"
#include "ui/TSelectFilesFromDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class DirectoryPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("texts/deeper")));
        texts = QDir::cleanPath(dir.filePath("texts"));
        ini = dir.filePath("Strofalin.ini");
    }

    QTemporaryDir dir;
    QString texts;
    QString ini;
};

TEST_F(DirectoryPickerTest, TypedPathIsTakenAndRememberedForTheNextStart)
{
    {
        TSelectFilesFromDir picker(nullptr, ini);
        EXPECT_EQ(picker.Directory(), QDir::cleanPath(QDir::homePath()));
        picker.PathEdit->setText(texts); // pasted, not yet entered
        QTimer::singleShot(0, picker.Button1, &QPushButton::click);
        picker.exec();
        EXPECT_TRUE(picker.Accepted());
        EXPECT_EQ(picker.Directory(), texts);
    }
    EXPECT_EQ(Profile::ReadString(ini, "Picker", "Directory", QString()), texts);
    TSelectFilesFromDir next(nullptr, ini);
    EXPECT_EQ(next.Directory(), texts);

    // A remembered folder that has gone falls back to the home folder.
    ASSERT_TRUE(QDir(texts).removeRecursively());
    TSelectFilesFromDir afterRemoval(nullptr, ini);
    EXPECT_EQ(afterRemoval.Directory(), QDir::cleanPath(QDir::homePath()));
}

TEST_F(DirectoryPickerTest, PathThatIsNoFolderKeepsThePickerOpenAndSaysSo)
{
    TSelectFilesFromDir picker(nullptr, ini);
    picker.SetDirectory(texts);
    const QString wrong = dir.filePath("no-such-folder");
    picker.PathEdit->setText(wrong);
    QTest::keyClick(picker.PathEdit, Qt::Key_Return);
    EXPECT_EQ(picker.Directory(), texts);
    EXPECT_TRUE(picker.findChild<QStatusBar*>()->currentMessage().contains(wrong));

    picker.show();
    picker.Button1->click();
    EXPECT_TRUE(picker.isVisible()) << "OK with a wrong path must not close the picker";
    EXPECT_FALSE(picker.Accepted());

    // Enter goes to the folder and leaves the picker open: "OK" is a step of its own.
    picker.PathEdit->setText(dir.filePath("texts/deeper"));
    QTest::keyClick(picker.PathEdit, Qt::Key_Return);
    EXPECT_EQ(picker.Directory(), QDir::cleanPath(dir.filePath("texts/deeper")));
    EXPECT_TRUE(picker.isVisible());
    EXPECT_FALSE(picker.Accepted());
}

// Enter in the folder list opens the folder under the cursor, as a
// double-click does, and does not press "OK" on the folder shown before.
TEST_F(DirectoryPickerTest, EnterInTheFolderListOpensTheFolderAndScansNothing)
{
    TSelectFilesFromDir picker(nullptr, ini);
    picker.SetDirectory(texts);
    picker.show();
    const QList<QListWidgetItem*> found
        = picker.DirectoryListBox1->findItems(QStringLiteral("deeper"), Qt::MatchEndsWith);
    ASSERT_EQ(found.size(), 1);
    picker.DirectoryListBox1->setCurrentItem(found.first());
    QTest::keyClick(picker.DirectoryListBox1, Qt::Key_Return);
    EXPECT_EQ(picker.Directory(), QDir::cleanPath(dir.filePath("texts/deeper")));
    EXPECT_TRUE(picker.isVisible());
    EXPECT_FALSE(picker.Accepted());
}

// A folder clicked once and then "OK" used to hand on the folder whose
// contents the list showed, its parent, so the parent's whole tree was scanned.
// "OK" takes the highlighted folder, below the shown one or above it.
TEST_F(DirectoryPickerTest, SingleClickedFolderThenOkTookItsParentAndNowTakesTheFolder)
{
    TSelectFilesFromDir picker(nullptr, ini);
    picker.SetDirectory(texts);
    const struct {
        const char* entry; // the end of the entry clicked
        QString taken;
    } cases[] = { { "deeper", QDir::cleanPath(dir.filePath("texts/deeper")) }, { "texts", texts } };
    for (const auto& c : cases) {
        picker.show();
        const QList<QListWidgetItem*> found
            = picker.DirectoryListBox1->findItems(QString::fromUtf8(c.entry), Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1) << c.entry;
        QTest::mouseClick(picker.DirectoryListBox1->viewport(), Qt::LeftButton, {},
            picker.DirectoryListBox1->visualItemRect(found.first()).center());
        ASSERT_EQ(picker.DirectoryListBox1->currentItem(), found.first());
        picker.Button1->click();
        EXPECT_TRUE(picker.Accepted()) << c.entry;
        EXPECT_FALSE(picker.isVisible()) << c.entry;
        EXPECT_EQ(picker.Directory(), c.taken) << c.entry;
        EXPECT_EQ(Profile::ReadString(ini, "Picker", "Directory", QString()), c.taken) << c.entry;
    }
}

TEST_F(DirectoryPickerTest, ScanFindsFilesWithoutADotUnderStarDotStar)
{
    for (const char* file : { "texts/a.txt", "texts/README", "texts/deeper/b" }) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    DirectoryScanDialog scan(texts, QStringLiteral("*.*"));
    QStringList paths;
    const Status done = scan.Run(paths);
    EXPECT_TRUE(done.ok());
    const QString s = QDir::separator();
    EXPECT_EQ(
        paths, QStringList({ texts + s + "a.txt", texts + s + "README", texts + s + "deeper" + s + "b" }));
}

// A scan that would go on for ever (a whole disk) is stopped with "Стоп": the
// window's thread keeps running meanwhile, and nothing found is handed back.
TEST_F(DirectoryPickerTest, StopEndsARunningScanAndHandsBackNothing)
{
    std::atomic<bool> scannerSawStop = false;
    auto endless = [&](const QString&, const QString&, QStringList& paths, const ScanProgress& progress) {
        for (qsizetype i = 0;; ++i) {
            paths.append(QStringLiteral("/f%1").arg(i));
            if (!progress(paths.size())) {
                scannerSawStop = true;
                return false;
            }
            QThread::usleep(100);
        }
    };
    DirectoryScanDialog scan(texts, QStringLiteral("*.*"), nullptr, endless);
    QString countSeen;
    // Pressed from the window's thread once the running count has shown files found.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString text = scan.countLabel()->text();
        if (text.startsWith(QStringLiteral("Найдено файлов: "))
            && text != QStringLiteral("Найдено файлов: 0")) {
            countSeen = text;
            poll.stop();
            scan.stopButton()->click();
        }
    });
    poll.start(20);
    QStringList paths { QStringLiteral("stale") };
    const Status done = scan.Run(paths);
    EXPECT_TRUE(done.cancelled());
    EXPECT_TRUE(scannerSawStop);
    EXPECT_FALSE(countSeen.isEmpty());
    EXPECT_TRUE(paths.isEmpty());
}

} // namespace
