#include "indexing/ImportLock.h"

#include <QDir>

namespace {

// Short, so that a stop request is seen at once while another run imports.
constexpr int kPollMs = 100;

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
            error_ = QStringLiteral("не удалось создать %1").arg(file_.fileName());
            return Outcome::Failed;
        }
        if (!told) {
            waiting();
            told = true;
        }
        if (stopAsked())
            return Outcome::Stopped;
    }
}

void ImportLock::Release()
{
    if (file_.isLocked())
        file_.unlock();
}
