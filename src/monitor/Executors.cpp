#include "monitor/Executors.h"

#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <thread>

namespace {

// The last guard for a job that throws: jobs with a result turn what they throw into their failure
// (platform::resultOrFailure); one without a result just ends, and the program goes on.
void runGuarded(const std::function<void()>& job)
{
    try {
        job();
    } catch (...) {
    }
}

}  // namespace

SerialWorker::SerialWorker(const QString& name)
{
    thread_ = new QThread;
    thread_->setObjectName(name);
    context_ = new QObject;
    context_->moveToThread(thread_);
    thread_->start();
}

SerialWorker::~SerialWorker()
{
    shutdown(QDeadlineTimer(500));
}

void SerialWorker::post(std::function<void()> job)
{
    if (!context_) return;
    QMetaObject::invokeMethod(
        context_, [stopped = stopped_, job = std::move(job)] { if (!*stopped) runGuarded(job); }, Qt::QueuedConnection);
}

void SerialWorker::shutdown(QDeadlineTimer deadline)
{
    if (!thread_) return;
    // Jobs still queued are dropped; the one running (if any) ends first.
    *stopped_ = true;
    thread_->quit();
    if (thread_->wait(deadline)) {
        delete context_;
        delete thread_;
    } else {
        // A job is stuck in a slow read. Deleting a running thread would abort, so the thread is left
        // to end on its own and cleans up after itself when (and if) it does before the process ends.
        QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
        QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
        if (thread_->isFinished()) {
            delete context_;
            delete thread_;
        }
    }
    context_ = nullptr;
    thread_ = nullptr;
}

UtilityPool::UtilityPool() : pool_(new QThreadPool)
{
    pool_->setThreadPriority(QThread::LowPriority);
    // Reads that wait on a device hold a thread each; the others still need one (also on one core).
    pool_->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    // Reads come every second for the whole run: a thread let go after idling would be started again
    // soon, each start another thread (and pid) for the process scan to notice.
    pool_->setExpiryTimeout(-1);
}

UtilityPool::~UtilityPool()
{
    shutdown(QDeadlineTimer(500));
}

void UtilityPool::post(std::function<void()> job)
{
    if (pool_) pool_->start([job = std::move(job)] { runGuarded(job); });
}

void UtilityPool::shutdown(QDeadlineTimer deadline)
{
    if (!pool_) return;
    pool_->clear();
    const int wait = deadline.isForever() ? -1 : int(std::max<qint64>(0, deadline.remainingTime()));
    if (pool_->waitForDone(wait)) {
        delete pool_;
    } else {
        // A task is stuck. The pool is handed to a helper thread that deletes it once the task ends, so
        // quitting never waits for it and no thread is torn down under a running task.
        QThreadPool* pool = pool_;
        pool->moveToThread(nullptr);
        std::thread([pool] {
            pool->waitForDone();
            delete pool;
        }).detach();
    }
    pool_ = nullptr;
}

void ResultInbox::post(std::function<void()> result)
{
    std::lock_guard lock(mutex_);
    if (target_) QMetaObject::invokeMethod(target_, std::move(result), Qt::QueuedConnection);
}

void ResultInbox::close()
{
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}
