#include "text/FilePaths.h"

#include "text/LowerCase.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr QDir::SortFlags kByName = QDir::Name | QDir::IgnoreCase;

void ScanTree(const QString& directory, const QString& mask, QStringList& paths, QSet<QString>& entered)
{
    const QDir dir(directory);
    // A linked directory may lead back up the tree; enter every real directory once.
    const QString realPath = QFileInfo(directory).canonicalFilePath();
    if (realPath.isEmpty() || entered.contains(realPath))
        return;
    entered.insert(realPath);

    const QString prefix = directory + QDir::separator();
    const QStringList files = dir.entryList(QStringList { mask }, QDir::Files, kByName);
    for (const QString& name : files)
        paths.append(prefix + name);

    const QStringList subdirectories = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, kByName);
    for (const QString& name : subdirectories)
        ScanTree(prefix + name, mask, paths, entered);
}

} // namespace

void ScanDirectory(const QString& directory, const QString& mask, QStringList& paths)
{
    QSet<QString> entered;
    ScanTree(directory, mask, paths, entered);
}

QString FileNameOf(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == u'\\' || path[i] == u'/')
            return path.sliced(i + 1);
    }
    return path;
}

QString NameWithoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.left(dot);
}

QString ExtensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.sliced(dot);
}

qint64 FileSizeOf(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString WithExtension(const QString& name, const QString& extension)
{
    if (LowerCase(name.right(extension.size())) == extension)
        return name;
    return name + extension;
}
