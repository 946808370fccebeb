/*
 * Tests for ThreadLoop, which runs a reader of per-thread usage on an executor and re-reads on a
 * timer. The fixture gives it a ManualExecutor, so a read runs only when finishRead calls runNext.
 * It also gives a FakeTimer whose State the fixture shares, so arming can be checked and fired by
 * hand. processEvents then delivers the read's result back to the loop. The tests pin down that
 * one read at most is queued and that the timer is armed only after a result arrives. Results
 * reaching a stopped or destroyed loop are dropped.
 */
#include "ui/cards/ThreadLoop.h"

#include "monitor/Executors.h"
#include "testing/ManualExecutor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace ui::cards;

namespace {

struct FakeTimer final : LoopTimer {
    struct State {
        int armedMs = 0;  // 0 = not armed
        std::function<void()> fire;
        int starts = 0;
    };
    // Held by shared_ptr so the test can still read it after the loop takes ownership of the
    // timer, and after the loop is destroyed.
    std::shared_ptr<State> state = std::make_shared<State>();
    void start(int ms, std::function<void()> f) override
    {
        state->armedMs = ms;
        state->fire = std::move(f);
        ++state->starts;
    }
    void stop() override
    {
        state->armedMs = 0;
        state->fire = nullptr;
    }
};

struct LoopFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    std::shared_ptr<FakeTimer::State> timer;

    std::unique_ptr<ThreadLoop> make(int32_t pid = 42)
    {
        auto t = std::make_unique<FakeTimer>();
        timer = t->state;
        auto count = reads;
        return std::make_unique<ThreadLoop>(
            pid,
            [count](int32_t p) {
                ++*count;
                // Each read returns one thread whose id is the pid and whose cpu grows with the
                // read count: 0.1 on the first read, 0.2 on the second.
                return std::vector<ThreadUsage>{{uint64_t(p), QStringLiteral("main"), 0.1 * *count, true}};
            },
            executor, std::move(t));
    }
    void fire()
    {
        ASSERT_TRUE(timer->fire);
        // The callback is copied and armedMs cleared before it runs. A re-arm from inside it then
        // shows up as a fresh armedMs, and start cannot overwrite the function while it is
        // executing.
        auto f = timer->fire;
        timer->armedMs = 0;
        f();
    }
    void finishRead()
    {
        ASSERT_TRUE(executor->runNext());
        QCoreApplication::processEvents();
    }
};

TEST_F(LoopFixture, ReadsAtOnceThenEveryTwoSecondsOneAtATime)
{
    auto loop = make();
    EXPECT_EQ(executor->pending(), 0u);
    loop->start();
    EXPECT_EQ(executor->pending(), 1u);
    EXPECT_FALSE(loop->loaded());
    // Nothing is scheduled while the read is in flight.
    EXPECT_EQ(timer->armedMs, 0);
    // A second start while a read is pending queues no further read.
    loop->start();
    EXPECT_EQ(executor->pending(), 1u);

    finishRead();
    EXPECT_TRUE(loop->loaded());
    ASSERT_EQ(loop->threads().size(), 1u);
    EXPECT_EQ(loop->threads()[0].id, 42u);
    EXPECT_EQ(timer->armedMs, 2000);
    EXPECT_EQ(executor->pending(), 0u);

    fire();
    EXPECT_EQ(executor->pending(), 1u);
    finishRead();
    EXPECT_DOUBLE_EQ(loop->threads()[0].cpu, 0.2);
    EXPECT_EQ(timer->armedMs, 2000);
    EXPECT_EQ(*reads, 2);
}

TEST_F(LoopFixture, StopEndsTheLoopAndDropsTheReadInFlight)
{
    auto loop = make();
    loop->start();
    finishRead();
    fire();
    loop->stop();
    EXPECT_EQ(timer->armedMs, 0);
    // This read was queued by fire before stop; its result arrives but is ignored. cpu stays at
    // the first read's 0.1 and the timer stays unarmed.
    finishRead();  // the read was already running
    EXPECT_DOUBLE_EQ(loop->threads()[0].cpu, 0.1);
    EXPECT_EQ(timer->armedMs, 0);
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_FALSE(loop->running());
}

TEST_F(LoopFixture, ALateResultAfterDestructionIsDropped)
{
    auto loop = make();
    int updates = 0;
    QObject::connect(loop.get(), &ThreadLoop::updated, [&] { ++updates; });
    loop->start();
    loop.reset();
    finishRead();
    // The reader itself still ran once, but no updated signal was delivered.
    EXPECT_EQ(*reads, 1);
    EXPECT_EQ(updates, 0);
}

TEST_F(LoopFixture, AResultQueuedBeforeDestructionIsDropped)
{
    auto loop = make();
    int updates = 0;
    QObject::connect(loop.get(), &ThreadLoop::updated, [&] { ++updates; });
    loop->start();
    ASSERT_TRUE(executor->runNext());  // the result is now queued for the loop
    loop.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, 0);
}

TEST_F(LoopFixture, AnEmptyReadStillCountsAsLoadedAndIsTriedAgain)
{
    auto t = std::make_unique<FakeTimer>();
    timer = t->state;
    ThreadLoop loop(7, [](int32_t) { return std::vector<ThreadUsage>{}; }, executor, std::move(t));
    loop.start();
    finishRead();
    EXPECT_TRUE(loop.loaded());
    EXPECT_TRUE(loop.threads().empty());
    fire();
    // An empty result re-arms the timer like any other, so firing it queues another read.
    EXPECT_EQ(executor->pending(), 1u);
}

}  // namespace
