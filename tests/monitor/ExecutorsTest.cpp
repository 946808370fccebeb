#include "monitor/Executors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <mutex>
#include <vector>

namespace {

// Waits (polling) until `condition` holds, at most ten seconds; whether it held.
template <class F>
bool eventually(F condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 10000) return false;
        QThread::msleep(1);
    }
    return true;
}

// A job that holds its thread until released, as a hung read would.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
    void hold()
    {
        entered = true;
        QElapsedTimer t;
        t.start();
        while (!open && t.elapsed() < 20000) QThread::msleep(5);
        left = true;
    }
    void waitEntered() { ASSERT_TRUE(eventually([this] { return entered.load(); })); }
    void release()
    {
        open = true;
        ASSERT_TRUE(eventually([this] { return left.load(); }));
    }
};

}  // namespace

TEST(Executors, SerialWorkerRunsJobsInOrderOnOneThread)
{
    SerialWorker worker(QStringLiteral("test.serial"));
    std::mutex mutex;
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i)
        worker.post([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.push_back(QThread::currentThread());
            ++done;
        });
    ASSERT_TRUE(eventually([&] { return done == 20; }));
    std::lock_guard lock(mutex);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(std::set<QThread*>(threads.begin(), threads.end()).size(), 1u);
    EXPECT_NE(threads.front(), QThread::currentThread());
}

TEST(Executors, ShutdownAbandonsAStuckJobAndDropsTheQueue)
{
    auto gate = std::make_shared<Gate>();
    auto queuedRan = std::make_shared<std::atomic<bool>>(false);
    {
        SerialWorker worker(QStringLiteral("test.stuck"));
        worker.post([gate] { gate->hold(); });
        worker.post([queuedRan] { *queuedRan = true; });
        gate->waitEntered();
        QElapsedTimer t;
        t.start();
        worker.shutdown(QDeadlineTimer(100));
        EXPECT_LT(t.elapsed(), 2000);
        worker.post([queuedRan] { *queuedRan = true; });  // after shutdown: dropped
    }
    gate->release();
    // The abandoned thread cleans up after itself once it ends.
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(10);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(*queuedRan);
}

TEST(Executors, PoolShutdownDoesNotWaitForAStuckTask)
{
    auto gate = std::make_shared<Gate>();
    {
        UtilityPool pool;
        pool.post([gate] { gate->hold(); });
        gate->waitEntered();
        QElapsedTimer t;
        t.start();
        pool.shutdown(QDeadlineTimer(100));
        EXPECT_LT(t.elapsed(), 2000);
    }
    gate->release();
}

TEST(Executors, PoolWakesTheThreadThatRestedLast)
{
    UtilityPool pool;
    // Three jobs at once hold three threads.
    std::vector<std::shared_ptr<Gate>> gates;
    for (int i = 0; i < 3; ++i) {
        gates.push_back(std::make_shared<Gate>());
        pool.post([gate = gates.back()] { gate->hold(); });
    }
    for (const auto& gate : gates) gate->waitEntered();
    for (const auto& gate : gates) gate->release();
    // Jobs one after another then all run on one of them, not on each in turn.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 8; ++i) {
        // The last job's thread is back among the idle ones.
        ASSERT_TRUE(eventually([&] { return pool.idleThreads() == 3; }));
        std::atomic<bool> ran{false};
        pool.post([&] {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            ran = true;
        });
        ASSERT_TRUE(eventually([&] { return ran.load(); }));
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads.size(), 1u);
}

TEST(Executors, PoolQueuesBeyondItsThreadsAndDropsAfterShutdown)
{
    UtilityPool pool;
    const int threads = std::max(4, QThread::idealThreadCount());
    std::vector<std::shared_ptr<Gate>> gates;
    for (int i = 0; i < threads; ++i) {
        gates.push_back(std::make_shared<Gate>());
        pool.post([gate = gates.back()] { gate->hold(); });
    }
    for (const auto& gate : gates) gate->waitEntered();
    std::atomic<int> queued{0};
    pool.post([&] { ++queued; });
    QThread::msleep(50);
    EXPECT_EQ(queued, 0);  // every thread is held
    gates.front()->release();
    ASSERT_TRUE(eventually([&] { return queued == 1; }));
    for (const auto& gate : gates) gate->open = true;
    pool.shutdown(QDeadlineTimer(5000));
    pool.post([&] { ++queued; });
    QThread::msleep(50);
    EXPECT_EQ(queued, 1);
}

TEST(Executors, InboxDeliversOnTheTargetsThreadUntilClosed)
{
    QObject target;
    ResultInbox inbox(&target);
    QThread* ranOn = nullptr;
    int runs = 0;
    std::thread([&] { inbox.post([&] { ranOn = QThread::currentThread(); ++runs; }); }).join();
    EXPECT_EQ(runs, 0);  // not before the target's thread gets to it
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, QThread::currentThread());

    inbox.close();
    std::thread([&] { inbox.post([&] { ++runs; }); }).join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
}
