#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

void allocateFromOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemorySoon()
{
    static std::atomic<bool> pending = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        returnFreedMemory();
        return;
    }
    if (pending.exchange(true)) return;
    // Late enough that what the finished work leaves to deferred deletion and to the views' first
    // repaint is freed too. The trim itself walks the whole heap, so it runs away from the UI thread.
    QMetaObject::invokeMethod(
        app,
        [app] {
            QTimer::singleShot(std::chrono::seconds(2), app, [] {
                pending = false;
                QThreadPool::globalInstance()->start(returnFreedMemory);
            });
        },
        Qt::QueuedConnection);
}

}  // namespace platform
