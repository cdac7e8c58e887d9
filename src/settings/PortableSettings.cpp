/*
 * Copies up to three settings files from a portable folder into the settings folder, in a fixed
 * order and stopping at the first failure. The settings file is required and goes first; the query
 * text and the database list are copied only if present. The first two are copied byte for byte,
 * while the list is decoded, its relative entries are resolved and it is encoded again as it was.
 */
#include "settings/PortableSettings.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString FileIn(const QString& dir, const char* name)
{
    return QDir(dir).filePath(QString::fromUtf8(name));
}

// The whole file is read first and QSaveFile replaces the target only on commit, so a failed copy
// leaves the old target in place.
Status CopyReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Status::Failed(QStringLiteral("Не удалось прочитать файл %1: %2").arg(from, source.errorString()));
    const QByteArray bytes = source.readAll();
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        return Status::Failed(QStringLiteral("Не удалось записать файл %1: %2").arg(to, target.errorString()));
    return Status::Ok();
}

// The portable copy's database list with its relative entries made absolute
// against its folder, where they exist there; written the way it was read.
Status CopyDatabaseList(const QString& portableDir, const QString& from, const QString& to)
{
    SavedText saved;
    const Status read = ReadSavedText(from, saved);
    if (!read.ok())
        return read;
    QStringList entries = DatabaseListFromFile(saved.text);
    const QDir portable(portableDir);
    for (QString& entry : entries) {
        if (entry.isEmpty() || !QFileInfo(entry).isRelative())
            continue;
        const QString beside = portable.absoluteFilePath(entry);
        // With the folder D:/Portable, base/a.db becomes D:/Portable/base/a.db if that exists;
        // otherwise the entry stays relative as it was.
        if (QFileInfo::exists(beside))
            entry = QDir::cleanPath(beside);
    }
    return WriteSavedText(to, DatabaseListToFile(entries), saved.encoding);
}

} // namespace

bool HoldsPortableSettings(const QString& dir)
{
    return QFileInfo(FileIn(dir, kSettingsFileName)).isFile();
}

Status TakeOverPortableSettings(const QString& portableDir, const QString& settingsDir)
{
    // Canonical paths resolve links and dot segments, so two spellings of one folder compare equal
    // and no file is copied onto itself.
    if (QDir(portableDir).canonicalPath() == QDir(settingsDir).canonicalPath())
        return Status::Ok(); // the same folder: nothing to take
    if (!HoldsPortableSettings(portableDir))
        return Status::Failed(QStringLiteral("В папке %1 нет файла настроек %2.")
                                  .arg(QDir::toNativeSeparators(portableDir), QString::fromUtf8(kSettingsFileName)));
    if (!QDir().mkpath(settingsDir))
        return Status::Failed(QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(settingsDir)));
    Status status = CopyReplacing(FileIn(portableDir, kSettingsFileName), FileIn(settingsDir, kSettingsFileName));
    const QString query = FileIn(portableDir, kQueryFileName);
    if (status.ok() && QFileInfo::exists(query))
        status = CopyReplacing(query, FileIn(settingsDir, kQueryFileName));
    const QString databases = FileIn(portableDir, kDatabasesFileName);
    if (status.ok() && QFileInfo::exists(databases))
        status = CopyDatabaseList(portableDir, databases, FileIn(settingsDir, kDatabasesFileName));
    return status;
}
