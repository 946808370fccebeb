#include "readings/linux/ProcStat.h"

#include "readings/linux/KernelText.h"

#include <array>
#include <string_view>

namespace linuxsys {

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

ProcStatTicks::ProcStatTicks(const platform::SysFs& fs) : stat_(fs, "/proc/stat", platform::ProcText::whole) {}

std::optional<std::vector<CPUSampler::Ticks>> ProcStatTicks::ticks()
{
    auto text = stat_.read();
    if (!text) return std::nullopt;
    std::vector<CPUSampler::Ticks> out;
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

}  // namespace linuxsys

CPUSampler::CPUSampler(platform::SysFs fs) : CPUSampler(std::make_unique<linuxsys::ProcStatTicks>(fs)) {}
