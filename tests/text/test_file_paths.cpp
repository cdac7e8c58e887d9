/*
 * Runs the directory scan on a small real tree in a temporary folder, then the path helpers on
 * literal names and one large file. The fixture builds the tree afresh for each test, so a test
 * may add files or links without disturbing the others. ScanDirectory appends to the list it is
 * given, so what a list already holds counts in the comparison. Expected lists are in exact order,
 * because the order is part of the result.
 */
#include "text/FilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ScanDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The names differ in letter case to put both sorting and mask matching to the test, and
        // the dot names place hidden entries at the top, as a folder and below a subfolder.
        for (const char* name : { "b.txt", "A.TXT", "c.txt", "notes.md", ".hidden.txt", "sub/b.txt",
                 "sub/deeper/c.txt", "Sub2/x.txt", ".secret/d.txt", "sub/.inner/e.txt" })
            Touch(QString::fromLatin1(name));
    }

    void Touch(const QString& relative)
    {
        const QString path = root.filePath(relative);
        // Opening a file for writing does not create its folder. A failed ASSERT leaves just
        // Touch; the calling test goes on.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Native(const QString& path) const { return QDir::toNativeSeparators(path); }

    QTemporaryDir root;
};

TEST_F(ScanDirectoryTest, OwnFilesFirstThenEachSubtreeByName)
{
    QStringList paths { QStringLiteral("kept") };
    ScanDirectory(Native(root.path()), QStringLiteral("*.txt"), paths);
    const QString d = Native(root.path()) + QDir::separator();
    const QString s = QDir::separator();
    // Letter case is ignored in the order: by character code, Sub2 would come before sub. The
    // subtree of sub, deeper included, is finished before Sub2 begins.
    const QStringList expected { QStringLiteral("kept"), d + "A.TXT", d + "b.txt", d + "c.txt",
        d + "sub" + s + "b.txt", d + "sub" + s + "deeper" + s + "c.txt", d + "Sub2" + s + "x.txt" };
    EXPECT_EQ(paths, expected);
}

TEST_F(ScanDirectoryTest, TrailingSeparatorIsDoubledAndMissingDirectoryAddsNothing)
{
    QStringList paths;
    // The folder already ends in a separator and the scan adds its own, so the expected path holds
    // two.
    ScanDirectory(Native(root.filePath(QStringLiteral("sub/deeper"))) + QDir::separator(),
        QStringLiteral("*.TXT"), paths);
    const QString s = QDir::separator();
    EXPECT_EQ(paths, QStringList { Native(root.filePath(QStringLiteral("sub/deeper"))) + s + s + "c.txt" });

    ScanDirectory(root.filePath(QStringLiteral("nowhere")), QStringLiteral("*.*"), paths);
    ScanDirectory(root.path(), QStringLiteral("*.none"), paths);
    EXPECT_EQ(paths.size(), 1);
}

TEST_F(ScanDirectoryTest, LinkBackUpTheTreeIsEnteredOnce)
{
    // sub is scanned before Sub2, so the link is met first; if it were followed, x.txt would also
    // turn up under sub/loop.
    if (!QFile::link(root.path(), root.filePath(QStringLiteral("sub/loop"))))
        GTEST_SKIP() << "no symbolic links here";
    QStringList paths;
    ScanDirectory(root.path(), QStringLiteral("x.txt"), paths);
    EXPECT_EQ(paths, QStringList { Native(root.filePath(QStringLiteral("Sub2/x.txt"))) });
}

TEST_F(ScanDirectoryTest, MaskEndingInDotStarAlsoTakesNamesWithoutExtension)
{
    Touch(QStringLiteral("README"));
    Touch(QStringLiteral("sub/Makefile"));
    const QString d = Native(root.path()) + QDir::separator();
    const QString s = QDir::separator();
    const struct {
        const char* mask;
        QStringList expected;
    } cases[] = {
        // Every file, with or without a dot; hidden ones still not.
        { "*.*",
            { d + "A.TXT", d + "b.txt", d + "c.txt", d + "notes.md", d + "README", d + "sub" + s + "b.txt",
                d + "sub" + s + "Makefile", d + "sub" + s + "deeper" + s + "c.txt",
                d + "Sub2" + s + "x.txt" } },
        { "readme.*", { d + "README" } },
        // Only a trailing ".*" widens the mask.
        { "*.txt*",
            { d + "A.TXT", d + "b.txt", d + "c.txt", d + "sub" + s + "b.txt",
                d + "sub" + s + "deeper" + s + "c.txt", d + "Sub2" + s + "x.txt" } },
        // Several masks, separated by ";", each with the rule above.
        { "*.md; readme.*;", { d + "notes.md", d + "README" } },
    };
    for (const auto& c : cases) {
        QStringList paths;
        ScanDirectory(Native(root.path()), QString::fromLatin1(c.mask), paths);
        EXPECT_EQ(paths, c.expected) << c.mask;
    }
}

TEST_F(ScanDirectoryTest, ProgressCountsFilesAndCanStopTheScan)
{
    QStringList paths;
    QList<qsizetype> counts;
    EXPECT_TRUE(ScanDirectory(root.path(), QStringLiteral("*.txt"), paths, [&](qsizetype found) {
        counts.append(found);
        return true;
    }));
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), paths.size());
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));

    // Stopped after the first directory: its own files only.
    QStringList stopped;
    EXPECT_FALSE(
        ScanDirectory(root.path(), QStringLiteral("*.txt"), stopped, [](qsizetype) { return false; }));
    // The three files of the top folder are already in the list when the callback first says no,
    // and they stay there.
    EXPECT_EQ(stopped.size(), 3);
}

TEST(PathHelpers, NamesTitlesAndExtensions)
{
    // Both kinds of slash separate folders, whatever platform runs this. A name without a dot,
    // such as README, has an empty title.
    const struct {
        const char* path;
        const char* fileName;
        const char* title;
        const char* extension;
    } cases[] = {
        { "C:\\texts\\War.and.Peace.txt", "War.and.Peace.txt", "War.and.Peace", ".txt" },
        { "C:\\texts\\README", "README", "", "" },
        { "C:\\texts\\.profile", ".profile", "", ".profile" },
        { "C:\\my.dir\\notes", "notes", "", ".dir\\notes" },
        { "/home/u/книга.fb2.txt", "книга.fb2.txt", "книга.fb2", ".txt" },
        { "mixed/dir\\name.db", "name.db", "name", ".db" },
        { "C:\\texts\\", "", "", "" },
        { "plain", "plain", "", "" },
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(FileNameOf(path), QString::fromUtf8(c.fileName)) << c.path;
        EXPECT_EQ(NameWithoutExtension(FileNameOf(path)), QString::fromUtf8(c.title)) << c.path;
        // The whole path goes in and is cut at its last dot, so in C:\my.dir\notes the folder's
        // dot counts and the result is .dir\notes.
        EXPECT_EQ(ExtensionOf(path), QString::fromUtf8(c.extension)) << c.path;
    }
}

TEST(PathHelpers, WithExtensionAddsItOnlyWhenMissing)
{
    // The ending is compared as a whole, dot included, without regard to case: BASE.DB stays, but
    // base.DBX and db get .db added.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = { { "base", "base.db" }, { "base.db", "base.db" }, { "BASE.DB", "BASE.DB" },
        { "base.DBX", "base.DBX.db" }, { "db", "db.db" }, { "", ".db" } };
    for (const auto& c : cases)
        EXPECT_EQ(WithExtension(QString::fromLatin1(c.name), QStringLiteral(".db")),
            QString::fromLatin1(c.expected));
}

TEST(PathHelpers, FileSizeIsSixtyFourBitAndZeroWhenMissing)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("big.bin"));
    EXPECT_EQ(FileSizeOf(path), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cast comes before the shift, since shifting a 32-bit int by 32 is undefined. A size cut
    // to 32 bits would read 5.
    const qint64 beyond4GiB = (qint64(1) << 32) + 5; // sparse: costs no disk space
    if (!file.resize(beyond4GiB))
        GTEST_SKIP() << "cannot make a 4 GiB sparse file here";
    file.close();
    EXPECT_EQ(FileSizeOf(path), beyond4GiB);
}

} // namespace
