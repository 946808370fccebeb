#include "ui/cards/ThreadLoop.h"

#include "monitor/Executors.h"
#include "platform/Contained.h"

namespace ui::cards {

QtLoopTimer::QtLoopTimer()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (fire_) fire_();
    });
}

void QtLoopTimer::start(int milliseconds, std::function<void()> fire)
{
    fire_ = std::move(fire);
    timer_.start(milliseconds);
}

void QtLoopTimer::stop()
{
    timer_.stop();
    fire_ = nullptr;
}

ThreadLoop::ThreadLoop(int32_t pid, Reader reader, std::shared_ptr<Executor> executor, std::unique_ptr<LoopTimer> timer,
                       QObject* parent)
    : QObject(parent), pid_(pid), reader_(std::move(reader)), executor_(std::move(executor)), timer_(std::move(timer)),
      inbox_(std::make_shared<ResultInbox>(this))
{
}

ThreadLoop::~ThreadLoop() { stop(); }

void ThreadLoop::start()
{
    if (started_) return;
    started_ = running_ = true;
    read();
}

void ThreadLoop::stop()
{
    running_ = false;
    timer_->stop();
    inbox_->close();
}

void ThreadLoop::read()
{
    if (!running_ || !executor_) return;
    // The job runs the reader only; the loop is touched by the result alone, which the inbox delivers
    // as a queued call on the loop itself (so never once the loop is gone) and drops after `stop`.
    executor_->post([pid = pid_, reader = reader_, inbox = inbox_, self = this] {
        auto threads = platform::resultOrFailure([&] { return reader(pid); }, [] { return std::vector<ThreadUsage>{}; });
        inbox->post([self, threads = std::move(threads)]() mutable { self->deliver(std::move(threads)); });
    });
}

void ThreadLoop::deliver(std::vector<ThreadUsage> threads)
{
    if (!running_) return;
    threads_ = std::move(threads);
    loaded_ = true;
    emit updated();
    timer_->start(periodMs, [this] { read(); });
}

}  // namespace ui::cards
