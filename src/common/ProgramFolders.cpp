/*
 * Decides where files are read and written by looking at the executable's folder. Program files
 * there and write access make a portable copy with one folder for everything; otherwise settings
 * and run files go to per-user folders, and program files come from beside the executable or from
 * the shared folder. Locating only computes paths; creating the user's folders is a separate,
 * later step.
 */
#include "common/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char kFolderName[] = "Strofalin";
// Relative to the executable's folder: /usr/bin leads to /usr/share/strofalin.
const char kInstalledDataPath[] = "../share/strofalin";

// The program's own files are beside the executable in a build folder or a
// portable copy; the template database is the one every copy has.
bool HoldsProgramFiles(const QString& dir)
{
    return QFileInfo::exists(QDir(dir).filePath(QStringLiteral("sample.db")));
}

bool IsWritableFolder(const QString& dir)
{
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

#ifdef Q_OS_WIN
const char kShellName[] = "sqlite3.exe";
#else
const char kShellName[] = "sqlite3";
#endif

QString UserFolder(const QString& root, QStandardPaths::StandardLocation location)
{
    // A given root replaces the system's location, but the program's own folder name is still
    // added below it.
    const QString base = root.isEmpty() ? QStandardPaths::writableLocation(location) : root;
    return QDir(base).filePath(QLatin1String(kFolderName));
}

QString ShellBeside(const QString& dir)
{
    return QDir(dir).filePath(QLatin1String(kShellName));
}

} // namespace

QString ProgramFolders::DataFile(const QString& name) const
{
    return dataDir + QDir::separator() + name;
}

ProgramFolders PortableFolders(const QString& dir)
{
    return ProgramFolders { dir, dir, dir, ShellBeside(dir), true };
}

ProgramFolders LocateProgramFolders(
    const QString& executableDir, const QString& userConfigRoot, const QString& userCacheRoot)
{
    const bool beside = HoldsProgramFiles(executableDir);
    // Both conditions are needed: a copy in a read-only folder still reads its data and shell from
    // there, but writes to the user's folders.
    if (beside && IsWritableFolder(executableDir))
        return PortableFolders(executableDir);

    ProgramFolders folders;
    folders.dataDir = beside
        ? executableDir
        : QDir::cleanPath(QDir(executableDir).filePath(QLatin1String(kInstalledDataPath)));
    folders.settingsDir = UserFolder(userConfigRoot, QStandardPaths::GenericConfigLocation);
    folders.runDir = UserFolder(userCacheRoot, QStandardPaths::GenericCacheLocation);
    // findExecutable() searches PATH and gives an empty string when there is no such program, so
    // shellPath may be empty.
    folders.shellPath
        = beside ? ShellBeside(executableDir) : QStandardPaths::findExecutable(QLatin1String(kShellName));
    return folders;
}

Status MakeUserFolders(const ProgramFolders& folders)
{
    // mkpath() also succeeds for a folder that already exists, so repeated calls do no harm. The
    // first failure ends the loop and names the folder.
    for (const QString& dir : { folders.settingsDir, folders.runDir }) {
        if (!QDir().mkpath(dir))
            return Status::Failed(
                QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(dir)));
    }
    return Status::Ok();
}
