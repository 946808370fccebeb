#pragma once

#include "readings/ProcessSampler.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class Executor;
class ResultInbox;

namespace ui::cards {

// The pause between two reads; a fake in tests.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

class QtLoopTimer final : public LoopTimer {
public:
    QtLoopTimer();
    void start(int milliseconds, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// Reads one process's threads now and again 2 s after each result, while it runs. The read happens
// on `executor`; only its result comes back here, and a result that arrives after `stop` or after
// this object is gone is dropped. Each read waits for the one before, so at most one is in flight.
class ThreadLoop final : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<std::vector<ThreadUsage>(int32_t pid)>;
    static constexpr int periodMs = 2000;

    ThreadLoop(int32_t pid, Reader reader, std::shared_ptr<Executor> executor,
               std::unique_ptr<LoopTimer> timer = std::make_unique<QtLoopTimer>(), QObject* parent = nullptr);
    ~ThreadLoop() override;

    // Starts with a read at once; later calls do nothing.
    void start();
    // Ends the loop for good: no further read, and a read in flight is dropped.
    void stop();

    int32_t pid() const { return pid_; }
    bool running() const { return running_; }
    bool loaded() const { return loaded_; }
    const std::vector<ThreadUsage>& threads() const { return threads_; }

signals:
    void updated();

private:
    void read();
    void deliver(std::vector<ThreadUsage> threads);

    int32_t pid_;
    Reader reader_;
    std::shared_ptr<Executor> executor_;
    std::unique_ptr<LoopTimer> timer_;
    std::shared_ptr<ResultInbox> inbox_;
    bool started_ = false;
    bool running_ = false;
    bool loaded_ = false;
    std::vector<ThreadUsage> threads_;
};

}  // namespace ui::cards
