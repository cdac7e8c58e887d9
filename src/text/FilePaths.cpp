/*
 * Walks directory trees depth-first to collect files that match a mask, and cuts names and
 * extensions out of path strings. A scan turns its mask into name filters once, then the recursion
 * shares those filters, the result list and the set of visited directories across the whole tree.
 * A false from the progress callback unwinds every level, keeping the paths gathered so far.
 */
#include "text/FilePaths.h"

#include "text/LowerCase.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <filesystem>

namespace {

constexpr QDir::SortFlags kByName = QDir::Name | QDir::IgnoreCase;

// The name filters of a mask: one or several masks separated by ";". As in
// the file dialogs of Windows, a mask that ends in ".*" also takes names
// without any extension: "*.*" takes every file, "readme.*" takes "readme" too.
QStringList NameFiltersOf(const QString& masks)
{
    QStringList filters;
    for (const QString& part : masks.split(u';')) {
        const QString mask = part.trimmed();
        if (mask.isEmpty())
            continue;
        filters.append(mask);
        // A bare ".*" is left out, since chopping it would leave an empty filter.
        if (mask.endsWith(QLatin1String(".*")) && mask.size() > 2)
            filters.append(mask.chopped(2));
    }
    // A mask of blanks and semicolons alone is passed on unsplit.
    return filters.isEmpty() ? QStringList { masks } : filters;
}

// Returns false once progress asks to stop.
bool ScanTree(const QString& directory, const QStringList& filters, QStringList& paths,
    QSet<QString>& entered, const ScanProgress& progress)
{
    const QDir dir(directory);
    // A linked directory may lead back up the tree; enter every real directory once.
    const QString realPath = QFileInfo(directory).canonicalFilePath();
    // The canonical path is empty for a missing directory or a dangling link; either is skipped
    // without stopping the scan.
    if (realPath.isEmpty() || entered.contains(realPath))
        return true;
    entered.insert(realPath);

    const QString prefix = directory + QDir::separator();
    const QStringList files = dir.entryList(filters, QDir::Files, kByName);
    for (const QString& name : files)
        paths.append(prefix + name);
    // The count includes paths already in the list before the scan.
    if (progress && !progress(paths.size()))
        return false;

    const QStringList subdirectories = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, kByName);
    for (const QString& name : subdirectories) {
        if (!ScanTree(prefix + name, filters, paths, entered, progress))
            return false;
    }
    return true;
}

} // namespace

void ScanDirectory(const QString& directory, const QString& mask, QStringList& paths)
{
    ScanDirectory(directory, mask, paths, {});
}

bool ScanDirectory(
    const QString& directory, const QString& mask, QStringList& paths, const ScanProgress& progress)
{
    QSet<QString> entered;
    return ScanTree(directory, NameFiltersOf(mask), paths, entered, progress);
}

QString FileNameOf(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path[i] == u'\\' || path[i] == u'/')
            return path.sliced(i + 1);
    }
    return path;
}

// Cuts at the last dot: "a.tar.gz" gives "a.tar", while "readme" gives an empty string.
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

// Only the tail of name is lowered, so extension must come in lower case: "BOOK.TXT" with ".txt"
// stays unchanged.
QString WithExtension(const QString& name, const QString& extension)
{
    if (LowerCase(name.right(extension.size())) == extension)
        return name;
    return name + extension;
}

bool IsSpecialFile(const QString& path)
{
    std::error_code code;
    // Links are followed, so a link to a pipe counts as special; a failed query gives false.
    const auto status = std::filesystem::status(path.toStdU16String(), code);
    return !code && status.type() != std::filesystem::file_type::regular
        && status.type() != std::filesystem::file_type::directory
        && status.type() != std::filesystem::file_type::not_found;
}
