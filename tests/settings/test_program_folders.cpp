// Where the program reads its own files and writes the user's: beside the
// executable for a build folder or portable copy, the user's folders when installed.
#include "common/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A tree like an installed program: root/usr/bin and root/usr/share/strofalin.
struct InstalledTree {
    QTemporaryDir root;
    QString bin() const { return root.filePath(QStringLiteral("usr/bin")); }
    QString share() const { return root.filePath(QStringLiteral("usr/share/strofalin")); }
    QString home(const QString& name) const { return root.filePath(QStringLiteral("home/") + name); }
    InstalledTree()
    {
        QDir().mkpath(bin());
        QDir().mkpath(share());
        Touch(QDir(share()).filePath(QStringLiteral("sample.db")));
    }
};

} // namespace

TEST(ProgramFoldersTest, BuildFolderKeepsEverythingBesideTheExecutable)
{
    QTemporaryDir dir;
    Touch(dir.filePath(QStringLiteral("sample.db")));
    const ProgramFolders folders = LocateProgramFolders(dir.path(), QStringLiteral("/nonexistent/config"));
    EXPECT_TRUE(folders.portable);
    EXPECT_EQ(folders.dataDir, dir.path());
    EXPECT_EQ(folders.settingsDir, dir.path());
    EXPECT_EQ(folders.runDir, dir.path());
    EXPECT_EQ(folders.DataFile(QStringLiteral("forms.db")), dir.filePath(QStringLiteral("forms.db")));
    EXPECT_EQ(folders.shellPath, dir.filePath(QStringLiteral("sqlite3")));
}

TEST(ProgramFoldersTest, InstalledProgramReadsShareAndWritesPerUser)
{
    InstalledTree tree;
    const ProgramFolders anna
        = LocateProgramFolders(tree.bin(), tree.home("anna/.config"), tree.home("anna/.cache"));
    EXPECT_FALSE(anna.portable);
    EXPECT_EQ(anna.dataDir, tree.share());
    EXPECT_EQ(anna.settingsDir, tree.home("anna/.config/Strofalin"));
    EXPECT_EQ(anna.runDir, tree.home("anna/.cache/Strofalin"));
    // No copy of the shell is installed; the system's one runs the import.
    EXPECT_EQ(anna.shellPath, QStandardPaths::findExecutable(QStringLiteral("sqlite3")));

    // Two users never share the import files or their lock.
    const ProgramFolders boris
        = LocateProgramFolders(tree.bin(), tree.home("boris/.config"), tree.home("boris/.cache"));
    EXPECT_NE(anna.runDir, boris.runDir);
    EXPECT_NE(anna.settingsDir, boris.settingsDir);
}

// A copy whose files lie beside the executable in a folder the user cannot
// write (a read-only medium, another user's copy): read there, write per user.
TEST(ProgramFoldersTest, ReadOnlyCopyWritesToTheUsersFolders)
{
    QTemporaryDir dir;
    Touch(dir.filePath(QStringLiteral("sample.db")));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(dir.path()).isWritable())
        GTEST_SKIP() << "running as a user who may write anywhere (root)";
    QTemporaryDir home;
    const ProgramFolders folders
        = LocateProgramFolders(dir.path(), home.filePath("config"), home.filePath("cache"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(folders.portable);
    EXPECT_EQ(folders.dataDir, dir.path());
    EXPECT_EQ(folders.settingsDir, home.filePath("config/Strofalin"));
}
