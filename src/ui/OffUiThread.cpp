#include "ui/OffUiThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWidget>
#include <memory>

Status RunOffUiThread(QWidget* window, const std::function<Status()>& work)
{
    Status result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = work(); }));
    QEventLoop loop;
    // Queued to this thread: the loop hears of the end even if it comes before exec().
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    const bool wasEnabled = window && window->isEnabled();
    if (window)
        window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    loop.exec();
    worker->wait();
    QApplication::restoreOverrideCursor();
    if (window)
        window->setEnabled(wasEnabled);
    return result;
}
