#include "net/MeteredGate.h"

namespace net {

const std::shared_ptr<MeteredGate>& MeteredGate::shared()
{
    static const std::shared_ptr<MeteredGate> gate = std::make_shared<MeteredGate>();
    return gate;
}

bool MeteredGate::isMetered() const
{
    std::lock_guard guard(lock_);
    return metered_;
}

void MeteredGate::setMetered(bool metered)
{
    std::lock_guard guard(lock_);
    if (metered_ == metered) return;
    metered_ = metered;
    for (auto& [token, changed] : listeners_) changed();
}

std::uint64_t MeteredGate::subscribe(std::function<void()> changed)
{
    std::lock_guard guard(lock_);
    const std::uint64_t token = next_++;
    listeners_.emplace(token, std::move(changed));
    return token;
}

void MeteredGate::unsubscribe(std::uint64_t token)
{
    std::lock_guard guard(lock_);
    listeners_.erase(token);
}

}  // namespace net
