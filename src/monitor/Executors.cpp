#include "monitor/Executors.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

struct UtilityPool::State {
    // One resting thread: it sleeps on its own condition until handed a job or the pool stops.
    struct Idle {
        std::condition_variable wake;
        std::function<void()> job;
    };

    std::mutex mutex;
    std::condition_variable ended;  // a thread ended (shutdown waits on it)
    std::deque<std::function<void()>> queue;  // jobs waiting while every thread is busy
    std::vector<Idle*> idle;  // the thread that went idle last is at the back
    int threads = 0;
    int maxThreads = 0;
    bool stopped = false;
};

UtilityPool::UtilityPool() : state_(std::make_shared<State>())
{
    // Reads that wait on a device hold a thread each; the others still need one (also on one core).
    state_->maxThreads = std::max(4, QThread::idealThreadCount());
}

UtilityPool::~UtilityPool()
{
    shutdown(QDeadlineTimer(500));
}

void UtilityPool::run(std::shared_ptr<State> state, std::function<void()> job)
{
    State::Idle self;
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (job) {
            lock.unlock();
            runGuarded(job);
            job = nullptr;
            lock.lock();
        }
        if (state->stopped) break;
        if (!state->queue.empty()) {
            job = std::move(state->queue.front());
            state->queue.pop_front();
            continue;
        }
        // Idle threads stay for the whole run: reads come every second, and a thread let go would
        // soon be started again, each start another thread (and pid) for the process scan to notice.
        state->idle.push_back(&self);
        self.wake.wait(lock, [&] { return self.job || state->stopped; });
        job = std::exchange(self.job, nullptr);
    }
    --state->threads;
    state->ended.notify_all();
}

void UtilityPool::post(std::function<void()> job)
{
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    if (!state_->idle.empty()) {
        State::Idle* resting = state_->idle.back();
        state_->idle.pop_back();
        resting->job = std::move(job);
        resting->wake.notify_one();
    } else if (state_->threads < state_->maxThreads) {
        ++state_->threads;
        try {
            std::thread(&UtilityPool::run, state_, job).detach();
        } catch (const std::system_error&) {
            // No thread to be had: one already running takes the job when it is free.
            --state_->threads;
            state_->queue.push_back(std::move(job));
        }
    } else {
        state_->queue.push_back(std::move(job));
    }
}

int UtilityPool::idleThreads() const
{
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return int(state_->idle.size());
}

void UtilityPool::shutdown(QDeadlineTimer deadline)
{
    if (!state_) return;
    // Dropped jobs are destroyed after the lock is let go, as a thread destroys the jobs it ran: what
    // they hold may take locks of its own.
    std::deque<std::function<void()>> dropped;
    std::unique_lock lock(state_->mutex);
    state_->stopped = true;
    dropped.swap(state_->queue);
    for (State::Idle* resting : state_->idle) resting->wake.notify_one();
    state_->idle.clear();
    // A thread still running past the deadline is stuck in a slow read: it is left to end on its own,
    // holding the state it shares, so quitting never waits for it.
    const auto wait = std::chrono::milliseconds(deadline.isForever() ? std::numeric_limits<int>::max()
                                                                      : std::max<qint64>(0, deadline.remainingTime()));
    state_->ended.wait_for(lock, wait, [this] { return state_->threads == 0; });
    lock.unlock();
    state_.reset();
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
