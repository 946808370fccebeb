#pragma once
#include <stop_token>

namespace listening {

// Thrown inside an import or a build when its task was cancelled; callers drop it silently.
struct Cancelled {};

inline void throwIfCancelled(const std::stop_token& token)
{
    if (token.stop_requested())
        throw Cancelled{};
}

}  // namespace listening
