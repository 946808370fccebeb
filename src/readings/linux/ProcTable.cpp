#include "readings/linux/ProcTable.h"

#include "platform/Text.h"
#include "readings/linux/DesktopApps.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace linuxsys {

namespace {

constexpr uint64_t kernelThreadFlag = 0x00200000;  // PF_KTHREAD

std::string procPath(int32_t pid, std::string_view file)
{
    std::string p = "/proc/";
    p += std::to_string(pid);
    p += '/';
    p += file;
    return p;
}

std::optional<uint64_t> number(std::string_view text)
{
    uint64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Value of a "Key:   123 kB" line of /proc/<pid>/status, in bytes; 0 when the line is missing (a
// zombie has no memory lines), absent when too large to count in bytes.
std::optional<uint64_t> statusKilobytes(std::string_view status, std::string_view key)
{
    size_t at = 0;
    for (;;) {
        at = status.find(key, at);
        if (at == std::string_view::npos) return 0;
        if (at == 0 || status[at - 1] == '\n') break;
        at += key.size();
    }
    size_t p = at + key.size();
    while (p < status.size() && (status[p] == ' ' || status[p] == '\t')) ++p;
    size_t e = p;
    while (e < status.size() && status[e] >= '0' && status[e] <= '9') ++e;
    if (e == p) return 0;
    auto v = number(status.substr(p, e - p));
    if (!v || *v > UINT64_MAX / 1024) return std::nullopt;
    return *v * 1024;
}

// The anonymous memory of a status text, resident and swapped out; absent when it can't be counted.
std::optional<uint64_t> statusFootprint(std::string_view status)
{
    auto resident = statusKilobytes(status, "RssAnon:");
    auto swapped = statusKilobytes(status, "VmSwap:");
    if (!resident || !swapped || *swapped > UINT64_MAX - *resident) return std::nullopt;
    return *resident + *swapped;
}

// At most `limit` bytes from the start of a file under the tree's root. A short read is the end:
// the kernel hands out a /proc file whole at once, and sparing the read that would confirm the end
// is a quarter of the syscalls of a sample.
std::optional<std::string> readPrefix(const platform::SysFs& fs, const std::string& kernelPath, size_t limit)
{
    int fd = ::open(fs.path(kernelPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string out(limit, '\0');
    size_t got = 0;
    bool failed = false;
    while (got < limit) {
        size_t wanted = limit - got;
        ssize_t n = ::read(fd, out.data() + got, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = got == 0;
        if (n <= 0) break;
        got += size_t(n);
        if (size_t(n) < wanted) break;
    }
    ::close(fd);
    if (failed) return std::nullopt;
    out.resize(got);
    return out;
}

// The whole of a small /proc file; absent when missing, unreadable or `limit` bytes or longer.
std::optional<std::string> readSmall(const platform::SysFs& fs, const std::string& kernelPath, size_t limit)
{
    auto text = readPrefix(fs, kernelPath, limit);
    if (!text || text->size() >= limit) return std::nullopt;
    return text;
}

// The kernel's CPU clock of a process (the id clock_getcpuclockid makes, without its extra call).
// It answers for any process of this pid namespace, whoever runs it.
std::optional<uint64_t> processRunTime(int32_t pid)
{
    constexpr uint32_t schedulerClock = 2;  // CPUCLOCK_SCHED: the run time the scheduler counts
    const auto clock = clockid_t(((~uint32_t(pid)) << 3) | schedulerClock);
    timespec ts{};
    if (pid <= 0 || ::clock_gettime(clock, &ts) != 0) return std::nullopt;
    return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}

std::vector<int32_t> numericNames(const std::vector<std::string>& names)
{
    std::vector<int32_t> out;
    out.reserve(names.size());
    for (const auto& n : names) {
        int32_t v = 0;
        auto res = std::from_chars(n.data(), n.data() + n.size(), v, 10);
        if (res.ec == std::errc() && res.ptr == n.data() + n.size() && !n.empty()) out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

ProcTable::ProcTable(platform::SysFs fs)
    : fs_(std::move(fs)), dataDirs_(desktopapps::applicationDataDirs()), procFolder_(fs_, "/proc"),
      meminfo_(fs_, "/proc/meminfo", platform::ProcText::whole), loadavg_(fs_, "/proc/loadavg", platform::ProcText::whole),
      keptFileBudget_(procfs::keptFileBudget())
{
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) pageSize_ = uint64_t(page);
    // /proc/loadavg and the CPU clocks count the pids of this program's namespace; a /proc of another
    // one would number its processes otherwise.
    auto self = fs_.readLink("/proc/self");
    ownNamespace_ = self && *self == std::to_string(::getpid());
    if (fs_.root() == "/" && ownNamespace_) runClock_ = processRunTime;
}

void ProcTable::forget(Tracked& tracked)
{
    keptFiles_ -= size_t(tracked.statKept) + size_t(tracked.memoryKept);
    tracked.statKept = tracked.memoryKept = false;
    tracked.stat.close();
    tracked.memory.close();
}

std::optional<ProcessTable::Stat> ProcTable::parseStat(std::string_view text)
{
    std::optional<MemoryMark> mark;
    return parseStat(text, mark);
}

// The name sits in parentheses and may hold spaces and parentheses itself, so the numbers are
// counted from the last ')'.
std::optional<ProcessTable::Stat> ProcTable::parseStat(std::string_view text, std::optional<MemoryMark>& mark)
{
    mark.reset();
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Stat f;
    f.name = std::string(text.substr(open + 1, close - open - 1));
    // Fields counted from 3 (state) as in proc(5).
    std::string_view rest = text.substr(close + 1);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.remove_suffix(1);
    int field = 2;
    std::optional<uint64_t> utime, stime, threads, start, flags, minflt, majflt, vsize, rss;
    size_t pos = 0;
    while (pos < rest.size() && field < 24) {
        while (pos < rest.size() && rest[pos] == ' ') ++pos;
        size_t end = rest.find(' ', pos);
        if (end == std::string_view::npos) end = rest.size();
        if (end == pos) break;
        std::string_view token = rest.substr(pos, end - pos);
        ++field;
        switch (field) {
        case 3: f.state = token.front(); break;
        case 9: flags = number(token); break;
        case 10: minflt = number(token); break;
        case 12: majflt = number(token); break;
        case 14: utime = number(token); break;
        case 15: stime = number(token); break;
        case 20: threads = number(token); break;
        case 22: start = number(token); break;
        case 23: vsize = number(token); break;
        case 24: rss = number(token); break;
        default: break;
        }
        pos = end;
    }
    if (!flags || !utime || !stime || !threads || !start) return std::nullopt;
    f.kernelThread = (*flags & kernelThreadFlag) != 0;
    f.cpuTicks = *utime + *stime;
    f.threadCount = *threads;
    f.startedAt = *start;
    if (minflt && majflt && vsize && rss) mark = MemoryMark{*minflt, *majflt, *vsize, *rss};
    return f;
}

std::optional<uint64_t> ProcTable::newestPid()
{
    if (!ownNamespace_) return std::nullopt;
    auto text = loadavg_.read(256);
    if (!text) return std::nullopt;
    std::string_view line = *text;
    auto space = line.rfind(' ');
    return space == std::string_view::npos ? std::nullopt : number(line.substr(space + 1));
}

// Without a listing the kept stat files are what tells an ended process, so every process must have
// one open.
bool ProcTable::listingUnneeded(std::optional<uint64_t> newest) const
{
    if (!newest || newest != newestAtListing_ || tracked_.empty()) return false;
    return std::all_of(tracked_.begin(), tracked_.end(), [](const auto& entry) {
        const Tracked& t = entry.second;
        return t.kernelThread || (t.statKept && t.stat.isOpen());
    });
}

// The pids of the last listing less the processes that ended since; each process is read for it.
std::vector<int32_t> ProcTable::knownPids(uint64_t listing)
{
    std::vector<int32_t> pids;
    pids.reserve(tracked_.size());
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (!refresh(it->second, it->first)) {
            forget(it->second);
            it = tracked_.erase(it);
            continue;
        }
        it->second.seen = listing;
        pids.push_back(it->first);
        ++it;
    }
    return pids;
}

std::vector<int32_t> ProcTable::processIds()
{
    const uint64_t listing = ++listing_;
    lastStat_ = nullptr;
    swapInUse_.reset();
    memoryBound_ = readings::mostBytes;
    if (auto meminfo = meminfo_.read(1 << 16)) {
        swapInUse_ = procfs::swapInUse(*meminfo);
        memoryBound_ = procfs::processMemoryBound(*meminfo);
    }

    // Read before listing: a pid handed out during the listing shows as news at the next one.
    const std::optional<uint64_t> newest = newestPid();
    if (listingUnneeded(newest)) {
        std::vector<int32_t> pids = knownPids(listing);
        std::sort(pids.begin(), pids.end());
        return pids;
    }
    newestAtListing_ = newest;

    std::vector<int32_t> pids;
    for (const platform::DirEntry& e : procFolder_.entries()) {
        int32_t pid = 0;
        auto res = std::from_chars(e.name.data(), e.name.data() + e.name.size(), pid, 10);
        if (res.ec != std::errc() || res.ptr != e.name.data() + e.name.size() || e.name.empty()) continue;
        pids.push_back(pid);
        auto [entry, added] = tracked_.try_emplace(pid);
        Tracked& tracked = entry->second;
        if (!added && tracked.inode != e.inode) {
            forget(tracked);
            tracked = Tracked{};
            added = true;
        }
        if (added) {
            tracked.inode = e.inode;
            tracked.statKept = keptFiles_ < keptFileBudget_;
            keptFiles_ += size_t(tracked.statKept);
        }
        tracked.seen = listing;
    }
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (it->second.seen == listing) {
            ++it;
            continue;
        }
        forget(it->second);
        it = tracked_.erase(it);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Whether a process ran since its stat was read is asked of its CPU clock, one call without a file:
// while none of its threads ran, its stat stands as read (its times, faults, name and thread count
// move only while one runs). Its resident pages can still move by reclaim, which the memory figure's
// own reread catches.
bool ProcTable::refresh(Tracked& tracked, int32_t pid)
{
    tracked.readListing = listing_;
    if (tracked.kernelThread) return true;
    // Asked before the stat is read, so that a run in between shows at the next sample.
    const std::optional<uint64_t> ran = runClock_ ? runClock_(pid) : std::nullopt;
    if (ran && tracked.known && tracked.runTime == ran) return true;
    auto text = tracked.stat.read(fs_, pid, "stat", statBuffer_, 4096, tracked.statKept);
    tracked.known = text ? parseStat(*text, tracked.statMark) : std::nullopt;
    tracked.runTime = tracked.known ? ran : std::nullopt;
    if (!tracked.known) {
        tracked.statMark.reset();
        return text || tracked.stat.lastError() != ESRCH;
    }
    if (tracked.known->kernelThread) {
        tracked.kernelThread = true;
        forget(tracked);
    }
    return true;
}

std::optional<ProcessTable::Stat> ProcTable::stat(int32_t pid)
{
    lastStat_ = nullptr;
    auto found = tracked_.find(pid);
    if (found == tracked_.end()) {
        auto text = readSmall(fs_, procPath(pid, "stat"), 4096);
        return text ? parseStat(*text) : std::nullopt;
    }
    Tracked& tracked = found->second;
    if (tracked.readListing != listing_) refresh(tracked, pid);
    // A kernel thread stays one for its life.
    if (tracked.kernelThread) {
        Stat known;
        known.kernelThread = true;
        return known;
    }
    lastStat_ = &tracked;
    lastStatPid_ = pid;
    return tracked.known;
}

// What the process alone holds is its anonymous memory: resident, plus swapped out while swap is in
// use. It grows only by pages faulted in (minflt or majflt of the process moves, and its resident
// count) and shrinks only by the process unmapping or freeing them (resident count and usually its
// size move) or by reclaim (resident count moves; swapped pages are still counted). So while none of
// those counters moved since the figure was read, the figure stands, however long the process ran.
// Faults taken in it from outside (a debugger, another process's writes) also move the resident
// count; only an equal and opposite move of its file pages in the same interval could hide one, hence
// the read every `memoryRereadEvery` samples all the same.
std::optional<uint64_t> ProcTable::footprint(int32_t pid)
{
    // More than the machine holds is a broken figure (a forged /proc, or one caught mid-change), not
    // the process's memory.
    auto bytes = measuredFootprint(pid);
    if (bytes && *bytes > memoryBound_) return std::nullopt;
    return bytes;
}

std::optional<uint64_t> ProcTable::measuredFootprint(int32_t pid)
{
    Tracked* tracked = lastStat_ && lastStatPid_ == pid ? lastStat_ : nullptr;
    if (!tracked) {
        auto found = tracked_.find(pid);
        if (found != tracked_.end()) tracked = &found->second;
    }
    if (!tracked) {
        auto status = readSmall(fs_, procPath(pid, "status"), 16384);
        if (!status) return std::nullopt;
        return statusFootprint(*status);
    }
    // Without swap in use the small statm holds all of it; with swap (or not knowing) status, which
    // counts the swapped part as well.
    const bool fromStatus = !swapInUse_ || *swapInUse_;
    if (tracked->memoryFromStatus != fromStatus) {
        tracked->memory.close();
        tracked->memoryFromStatus = fromStatus;
        tracked->memoryFigure.reset();
    }
    std::optional<MemoryMark> mark;
    if (tracked->readListing == listing_) mark = tracked->statMark;
    if (mark && tracked->memoryFigure && tracked->memoryMark == mark && tracked->reuses + 1 < memoryRereadEvery) {
        ++tracked->reuses;
        return tracked->memoryFigure;
    }
    // The first figure starts its count by the pid, so that the reads of a quiet machine's processes
    // spread over the samples instead of all falling on every tenth.
    tracked->reuses = tracked->memoryFigure ? 0 : uint8_t(uint32_t(pid) % memoryRereadEvery);
    tracked->memoryFigure = readFootprint(*tracked, pid, fromStatus);
    tracked->memoryMark = mark;
    return tracked->memoryFigure;
}

std::optional<uint64_t> ProcTable::readFootprint(Tracked& tracked, int32_t pid, bool fromStatus)
{
    if (!tracked.memoryKept && keptFiles_ < keptFileBudget_) {
        tracked.memoryKept = true;
        ++keptFiles_;
    }
    std::optional<std::string_view> status;
    if (fromStatus) {
        status = tracked.memory.read(fs_, pid, "status", memoryBuffer_, 16384, tracked.memoryKept);
    } else {
        if (auto statm = tracked.memory.read(fs_, pid, "statm", memoryBuffer_, 512, tracked.memoryKept))
            if (auto bytes = procfs::statmAnonymousBytes(*statm, pageSize_)) return bytes;
        tracked.memory.close();
        status = tracked.memory.read(fs_, pid, "status", memoryBuffer_, 16384, false);
    }
    if (!status) return std::nullopt;
    return statusFootprint(*status);
}

QString ProcTable::executablePath(int32_t pid)
{
    if (auto link = fs_.readLink(procPath(pid, "exe"))) {
        std::string_view target(*link);
        constexpr std::string_view deleted = " (deleted)";
        if (target.size() > deleted.size() && target.ends_with(deleted)) target.remove_suffix(deleted.size());
        // A program run from an anonymous memory file has no name there.
        if (!target.starts_with("/memfd:")) return QString::fromUtf8(target.data(), qsizetype(target.size()));
    }
    // Other users' executables cannot be resolved; their first argument usually names it, unless the
    // program rewrote its arguments into one text.
    if (auto cmdline = readPrefix(fs_, procPath(pid, "cmdline"), 4096)) {
        QString first = platform::utf8UpToNul(*cmdline);
        if (first.startsWith(u'/') && cmdline->find('\0') != std::string::npos) return first;
    }
    return {};
}

std::optional<QString> ProcTable::firstArgument(int32_t pid)
{
    auto cmdline = readPrefix(fs_, procPath(pid, "cmdline"), 4096);
    if (!cmdline) return std::nullopt;
    return platform::utf8UpToNul(*cmdline);
}

std::optional<QString> ProcTable::applicationId(int32_t pid)
{
    auto cgroup = readSmall(fs_, procPath(pid, "cgroup"), 16384);
    if (!cgroup) return std::nullopt;
    return desktopapps::applicationIdFromCgroup(*cgroup);
}

QString ProcTable::applicationName(const QString& applicationId, const QString& locale)
{
    auto entry = desktopapps::desktopEntryName(fs_, dataDirs_, applicationId, locale);
    return entry && !entry->isEmpty() ? *entry : desktopapps::fallbackName(applicationId);
}

std::vector<ProcessTable::ThreadStat> ProcTable::threads(int32_t pid, size_t limit)
{
    std::vector<int32_t> tids = numericNames(fs_.list(procPath(pid, "task")));
    if (tids.size() > limit) tids.resize(limit);
    std::vector<ThreadStat> out;
    out.reserve(tids.size());
    for (int32_t tid : tids) {
        std::string dir = "task/" + std::to_string(tid) + "/";
        auto text = readSmall(fs_, procPath(pid, dir + "stat"), 4096);
        auto stat = text ? parseStat(*text) : std::nullopt;
        if (!stat) continue;
        ThreadStat t;
        t.id = uint64_t(tid);
        t.stat = std::move(*stat);
        if (auto sched = readSmall(fs_, procPath(pid, dir + "schedstat"), 256)) {
            std::string_view s(*sched);
            t.runNs = number(s.substr(0, s.find(' ')));
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace linuxsys

ProcessSampler::ProcessSampler(platform::SysFs fs, const platform::Clock& clock, uint64_t clockTicksPerSecond)
    : ProcessSampler(std::make_unique<linuxsys::ProcTable>(std::move(fs)), clock, clockTicksPerSecond)
{
}

uint64_t ProcessSampler::systemClockTicks()
{
    long t = ::sysconf(_SC_CLK_TCK);
    return t > 0 ? uint64_t(t) : 100;
}

std::vector<ThreadUsage> ProcessSampler::threads(int32_t pid, const platform::SysFs& fs, const platform::Clock& clock,
                                                 const std::function<void()>& wait)
{
    linuxsys::ProcTable table(fs);
    return threads(pid, table, systemClockTicks(), clock, wait);
}
