#include "readings/CPUSampler.h"

#include "readings/linux/KernelText.h"

#include <array>
#include <string_view>

namespace {

// The numbers after "cpuN" in /proc/stat, in the kernel's order.
enum StatField { user, nice, system, idle, iowait, irq, softirq, steal, fieldCount };

std::optional<CPUSampler::Ticks> parseCoreLine(std::string_view line)
{
    size_t nameEnd = line.find_first_of(" \t");
    if (nameEnd == std::string_view::npos) return std::nullopt;
    auto cpu = platform::parseInt(line.substr(3, nameEnd - 3));
    if (!cpu || *cpu < 0) return std::nullopt;

    std::array<uint64_t, fieldCount> v{};
    size_t count = 0;
    std::string_view rest = line.substr(nameEnd);
    while (count < fieldCount) {
        const std::string_view word = procfs::nextWord(rest);
        if (word.empty()) break;
        auto n = platform::parseUInt(word);
        if (!n) return std::nullopt;
        v[count++] = *n;
    }
    if (count <= idle) return std::nullopt;  // older kernels stop after softirq; none stops before idle

    // Interrupt time is system work, and so is steal: the core was busy, only not for us. Time waiting
    // for I/O is idle time, and guest time is already inside user and nice.
    CPUSampler::Ticks t;
    t.cpu = *cpu;
    t.user = v[user];
    t.nice = v[nice];
    t.system = v[system] + v[irq] + v[softirq] + v[steal];
    t.idle = v[idle] + v[iowait];
    return t;
}

}  // namespace

CPUSampler::CPUSampler(platform::SysFs fs) : stat_(fs, "/proc/stat", platform::ProcText::whole) {}

std::optional<std::vector<CPUSampler::Ticks>> CPUSampler::readTicks() const
{
    auto text = stat_.read();
    if (!text) return std::nullopt;
    std::vector<Ticks> out;
    std::string_view rest = *text;
    while (!rest.empty()) {
        std::string_view line = procfs::nextLine(rest);
        // "cpu " is the machine's sum; only the numbered lines are cores.
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
        auto t = parseCoreLine(line);
        if (!t) return std::nullopt;
        out.push_back(*t);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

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
