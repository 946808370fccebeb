#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

// Runs jobs away from the caller. Jobs are posted from the UI thread only.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> job) = 0;
    // Drops jobs that have not started and waits until `deadline` for a running one; work still
    // running then is abandoned (left to finish on its own), so quitting never hangs. Later posts
    // are dropped.
    virtual void shutdown(QDeadlineTimer deadline) { (void)deadline; }
};

// One thread that runs jobs one at a time, in the order they were posted.
class SerialWorker final : public Executor {
public:
    explicit SerialWorker(const QString& name);
    ~SerialWorker() override;

    void post(std::function<void()> job) override;
    void shutdown(QDeadlineTimer deadline) override;

private:
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;  // lives on the thread; jobs are queued calls on it
    std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
};

// A private pool for blocking utility work (never the global pool, whose end the application
// waits for without a limit). A job goes to the thread that went idle last: the reads of every
// tick then keep waking the one thread whose stack and heap are still in the cache, where a queue
// of idle threads would wake each of them in turn, each time the coldest.
class UtilityPool final : public Executor {
public:
    UtilityPool();
    ~UtilityPool() override;

    void post(std::function<void()> job) override;
    void shutdown(QDeadlineTimer deadline) override;
    // The threads waiting for a job.
    int idleThreads() const;

private:
    struct State;
    static void run(std::shared_ptr<State> state, std::function<void()> job);
    std::shared_ptr<State> state_;  // shared with the threads, which may outlive the pool
};

// The way back to the UI thread for results of work done elsewhere. A result is delivered as a queued
// call on the target, so it runs on the target's thread; once the target has closed the inbox (it
// does so before it goes away) results are dropped.
class ResultInbox {
public:
    explicit ResultInbox(QObject* target) : target_(target) {}

    void post(std::function<void()> result);
    void close();

private:
    std::mutex mutex_;
    QObject* target_;
};
