#include "testing/ManualExecutor.h"

void ManualExecutor::post(std::function<void()> job)
{
    ++posted_;
    jobs_.push_back(std::move(job));
}

bool ManualExecutor::runNext()
{
    if (jobs_.empty()) return false;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    job();
    return true;
}

void ManualExecutor::runAll()
{
    while (runNext()) {
    }
}
