#pragma once

#include "monitor/Executors.h"

#include <deque>
#include <functional>

// Holds jobs until the test runs them.
class ManualExecutor final : public Executor {
public:
    void post(std::function<void()> job) override;
    size_t pending() const { return jobs_.size(); }
    // Runs the oldest job; false when there was none.
    bool runNext();
    void runAll();
    size_t posted() const { return posted_; }

private:
    std::deque<std::function<void()>> jobs_;
    size_t posted_ = 0;
};
