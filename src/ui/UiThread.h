#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

// Runs step on owner's thread (the UI thread for a window) and returns once it
// has run: directly when called there, otherwise through a blocking queued
// call, so a worker waits while the step touches the window. The UI thread
// must therefore never wait for that worker without serving its events.
template <typename Step> void RunOnUiThread(QObject* owner, Step step)
{
    if (QThread::currentThread() == owner->thread())
        step();
    else
        QMetaObject::invokeMethod(owner, std::move(step), Qt::BlockingQueuedConnection);
}
