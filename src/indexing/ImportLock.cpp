#include "indexing/ImportLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Short, so that a stop request is seen at once while another run imports.
constexpr int kPollMs = 100;
constexpr qint64 kUnreadableStaleSeconds = 60;

} // namespace

QString ImportLock::FileName()
{
    return QStringLiteral("import.lock");
}

ImportLock::ImportLock(const QString& programDir)
    : file_(QDir(programDir).filePath(FileName()))
{
    // An import of a large file may hold the lock for many minutes, so a lock
    // never goes stale by age: only when the process that holds it is gone.
    file_.setStaleLockTime(0);
}

ImportLock::~ImportLock()
{
    Release();
}

ImportLock::Outcome ImportLock::Acquire(
    const std::function<bool()>& stopAsked, const std::function<void()>& waiting)
{
    bool told = false;
    for (;;) {
        if (file_.tryLock(told ? kPollMs : 0))
            return Outcome::Locked;
        if (file_.error() != QLockFile::LockFailedError) {
            error_ = QStringLiteral("не удалось создать %1: %2")
                         .arg(file_.fileName(),
                             file_.error() == QLockFile::PermissionError ? QStringLiteral("нет доступа")
                                                                         : QStringLiteral("ошибка записи"));
            return Outcome::Failed;
        }
        if (!told) {
            waiting();
            told = true;
        }
        RemoveIfUnreadable();
        if (stopAsked())
            return Outcome::Stopped;
    }
}

// A lock file that names no process (a crash between making and writing it,
// or some other program's file) never goes stale by itself. A live run writes
// its lock file at once, so one that stays unreadable for a while is no run's.
void ImportLock::RemoveIfUnreadable()
{
    qint64 pid = 0;
    QString host;
    QString application;
    const QFileInfo info(file_.fileName());
    if (info.exists() && !file_.getLockInfo(&pid, &host, &application)
        && info.lastModified().secsTo(QDateTime::currentDateTime()) > kUnreadableStaleSeconds)
        file_.removeStaleLockFile();
}

void ImportLock::Release()
{
    if (file_.isLocked())
        file_.unlock();
}
