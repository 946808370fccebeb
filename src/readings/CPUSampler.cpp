#include "readings/CPUSampler.h"

CPUSampler::CPUSampler(std::unique_ptr<Source> source) : source_(std::move(source)) {}

uint64_t CPUSampler::tickDifference(uint64_t previous, uint64_t now, CounterWidth width)
{
    if (width == CounterWidth::bits32) return uint32_t(uint32_t(now) - uint32_t(previous));
    return now >= previous ? now - previous : 0;
}

std::optional<CPUReading> CPUSampler::load(const std::vector<Ticks>& previous, const std::vector<Ticks>& now,
                                           CounterWidth width)
{
    CPUReading r;
    r.perCore.reserve(now.size());
    double sumAll = 0, sumUser = 0, sumSystem = 0;
    for (size_t i = 0; i < now.size() && i < previous.size(); ++i) {
        const Ticks& n = now[i];
        const Ticks& o = previous[i];
        double userPart = double(tickDifference(o.user, n.user, width)) + double(tickDifference(o.nice, n.nice, width));
        double system = double(tickDifference(o.system, n.system, width));
        double busy = userPart + system;
        double all = busy + double(tickDifference(o.idle, n.idle, width));
        r.perCore.push_back(all > 0 ? busy / all : 0);
        sumAll += all;
        sumUser += userPart;
        sumSystem += system;
    }
    if (!(sumAll > 0)) return std::nullopt;
    r.total = (sumSystem + sumUser) / sumAll;
    r.user = sumUser / sumAll;
    r.system = sumSystem / sumAll;
    return r;
}

std::optional<CPUReading> CPUSampler::sample()
{
    auto ticks = readTicks();
    if (!ticks) return std::nullopt;

    // Cores pair up by cpu number; a core going offline or coming back changes the set, and the
    // interval across that change means nothing, so it primes again.
    bool sameCores = ticks->size() == previous_.size();
    for (size_t i = 0; sameCores && i < ticks->size(); ++i) sameCores = (*ticks)[i].cpu == previous_[i].cpu;
    if (!sameCores) {
        previous_ = std::move(*ticks);
        return std::nullopt;
    }
    auto reading = load(previous_, *ticks, CounterWidth::bits64);
    previous_ = std::move(*ticks);
    return reading;
}
