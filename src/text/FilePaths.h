#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Path helpers and the directory scanner. Paths are joined with the native
// separator; FileNameOf accepts both "/" and "\".

// Appends the matching files of directory and all its subdirectories to paths:
// a directory's own files first (by name, case-insensitively), then each
// subdirectory's tree. Hidden entries are skipped and hidden directories not entered.
// A mask that ends in ".*" also matches names without an extension ("*.*" matches
// every file), as Windows file searches do; several masks are separated by ";"
// ("*.txt;*.fb2").
void ScanDirectory(const QString& directory, const QString& mask, QStringList& paths);

// Told after each directory how many files have been found in all; returning
// false stops the scan. Called on the scanning thread.
using ScanProgress = std::function<bool(qsizetype filesFound)>;
// The same scan, reporting as it goes. False when progress stopped it; paths
// then holds what was found up to there.
bool ScanDirectory(
    const QString& directory, const QString& mask, QStringList& paths, const ScanProgress& progress);

// A named pipe, device or socket: opening it would block or never end. A
// regular file, a directory (left to QFile, which names it) or a missing path is not.
bool IsSpecialFile(const QString& path);

QString FileNameOf(const QString& path);
QString NameWithoutExtension(const QString& name);
QString ExtensionOf(const QString& path);
qint64 FileSizeOf(const QString& path);
QString WithExtension(const QString& name, const QString& extension);
