#include "database/ProgramDatabases.h"

#include <QDir>
#include <QFileInfo>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

// One spelling per file: links and "..", resolved as far as the file or its folder exists.
QString ResolvedPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
}

} // namespace

QString ProgramDatabaseRole(const QString& path, const QString& programDir)
{
    const struct {
        const char* name;
        const char* role;
    } programFiles[] = {
        { "sample.db", "шаблон новых баз данных" },
        { "forms.db", "словарь словоформ" },
    };
    const QString fileName = QFileInfo(path).fileName();
    for (const auto& file : programFiles) {
        const QString name = QString::fromLatin1(file.name);
        // The name first: a folder of many files is listed without a look at the disk for each.
        if (fileName.compare(name, kFileNameCase) != 0)
            continue;
        const QString programFile = ResolvedPath(programDir + u'/' + name);
        if (ResolvedPath(path).compare(programFile, kFileNameCase) == 0)
            return QString::fromUtf8(file.role);
    }
    return QString();
}

QString ProgramDatabaseWriteRefusal(const QString& path, const QString& programDir)
{
    const QString role = ProgramDatabaseRole(path, programDir);
    if (role.isEmpty())
        return role;
    return QStringLiteral(
        "Файл «%1» — %2 программы, а не база предложений. В него нельзя записывать тексты.\n"
        "Выберите другую базу данных.")
        .arg(QDir::toNativeSeparators(path), role);
}
