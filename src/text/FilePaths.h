#pragma once

#include <QString>
#include <QStringList>

// Path helpers and the directory scanner. Paths are joined with the native
// separator; FileNameOf accepts both "/" and "\".

// Appends the matching files of directory and all its subdirectories to paths:
// a directory's own files first (by name, case-insensitively), then each
// subdirectory's tree. Hidden entries are skipped and hidden directories not entered.
void ScanDirectory(const QString& directory, const QString& mask, QStringList& paths);

QString FileNameOf(const QString& path);
QString NameWithoutExtension(const QString& name);
QString ExtensionOf(const QString& path);
qint64 FileSizeOf(const QString& path);
QString WithExtension(const QString& name, const QString& extension);
