#pragma once

#include <utility>

namespace platform {

// Work done away from the UI thread reads outside input (devices, files, the kernel) and may meet
// more than it can hold: whatever it throws, an allocation that fails included, becomes the job's
// failure instead of ending the program. `failure` makes that result; it is called only then.
template <typename Work, typename Failure>
auto resultOrFailure(Work&& work, Failure&& failure) -> decltype(std::forward<Work>(work)())
{
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        return std::forward<Failure>(failure)();
    }
}

}  // namespace platform
