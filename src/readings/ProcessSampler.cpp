#include "readings/ProcessSampler.h"

#include "platform/Text.h"
#include "readings/linux/DesktopApps.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint64_t kernelThreadFlag = 0x00200000;  // PF_KTHREAD
constexpr size_t threadLimit = 2048;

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

// The fields of /proc/<pid>/stat that the sampler needs. The name sits in parentheses and may hold
// spaces and parentheses itself, so the numbers are counted from the last ')'.
struct StatFields {
    std::string_view name;
    char state = '?';
    uint64_t flags = 0;
    uint64_t cpuTicks = 0;  // utime + stime
    uint64_t threadCount = 0;
    uint64_t startTime = 0;
};

std::optional<StatFields> parseStat(std::string_view text)
{
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    StatFields f;
    f.name = text.substr(open + 1, close - open - 1);
    // Fields counted from 3 (state) as in proc(5).
    std::string_view rest = text.substr(close + 1);
    int field = 2;
    std::optional<uint64_t> utime, stime, threads, start, flags;
    size_t pos = 0;
    while (pos < rest.size() && field < 22) {
        while (pos < rest.size() && rest[pos] == ' ') ++pos;
        size_t end = rest.find(' ', pos);
        if (end == std::string_view::npos) end = rest.size();
        if (end == pos) break;
        std::string_view token = rest.substr(pos, end - pos);
        ++field;
        switch (field) {
        case 3: f.state = token.front(); break;
        case 9: flags = number(token); break;
        case 14: utime = number(token); break;
        case 15: stime = number(token); break;
        case 20: threads = number(token); break;
        case 22: start = number(token); break;
        default: break;
        }
        pos = end;
    }
    if (!flags || !utime || !stime || !threads || !start) return std::nullopt;
    f.flags = *flags;
    f.cpuTicks = *utime + *stime;
    f.threadCount = *threads;
    f.startTime = *start;
    return f;
}

// Value of a "Key:   123 kB" line of /proc/<pid>/status, in bytes; 0 when the line is missing (a
// zombie has no memory lines).
uint64_t statusKilobytes(std::string_view status, std::string_view key)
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
    auto v = number(status.substr(p, e - p));
    return v ? *v * 1024 : 0;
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

QString lastPathComponent(const QString& path)
{
    QStringView v(path);
    while (v.size() > 1 && v.endsWith(u'/')) v.chop(1);
    auto slash = v.lastIndexOf(u'/');
    if (slash < 0 || v.size() == 1) return v.toString();
    return v.mid(slash + 1).toString();
}

QString unnamedProcess(int32_t pid) { return L("进程 ") + QString::number(pid); }

uint64_t ticksToNs(uint64_t ticks, const ProcessSampler::Timebase& tb)
{
    // 128-bit product: many cores over a long uptime would overflow 64 bits.
    unsigned __int128 ns = static_cast<unsigned __int128>(ticks) * tb.numer / tb.denom;
    return ns > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(ns);
}

uint64_t monotonicNs(const platform::Clock& clock)
{
    double s = clock.monotonic();
    return s > 0 ? static_cast<uint64_t>(std::llround(s * 1e9)) : 0;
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

ProcessSampler::ProcessSampler(platform::SysFs fs, const platform::Clock& clock, uint64_t clockTicksPerSecond)
    : fs_(std::move(fs)), clock_(clock), dataDirs_(desktopapps::applicationDataDirs()),
      procFolder_(fs_, "/proc"), meminfo_(fs_, "/proc/meminfo", platform::ProcText::whole),
      keptFileBudget_(procfs::keptFileBudget())
{
    timebase.denom = clockTicksPerSecond > 0 ? clockTicksPerSecond : 100;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) pageSize_ = uint64_t(page);
}

uint64_t ProcessSampler::systemClockTicks()
{
    long t = ::sysconf(_SC_CLK_TCK);
    return t > 0 ? uint64_t(t) : 100;
}

QHash<QString, QString>& ProcessSampler::displayNameCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

std::vector<int32_t> ProcessSampler::listAllPIDs() const { return numericNames(fs_.list("/proc")); }

QString ProcessSampler::executablePath(int32_t pid)
{
    QString path;
    if (auto link = fs_.readLink(procPath(pid, "exe"))) {
        std::string_view target(*link);
        constexpr std::string_view deleted = " (deleted)";
        if (target.size() > deleted.size() && target.ends_with(deleted)) target.remove_suffix(deleted.size());
        // A program run from an anonymous memory file has no name there.
        if (!target.starts_with("/memfd:")) path = QString::fromUtf8(target.data(), qsizetype(target.size()));
    }
    if (path.isEmpty()) {
        // Other users' executables cannot be resolved; their first argument usually names it.
        if (auto cmdline = readPrefix(fs_, procPath(pid, "cmdline"), 4096)) {
            QString first = platform::utf8UpToNul(*cmdline);
            if (first.startsWith(u'/') && cmdline->find('\0') != std::string::npos) path = first;
        }
    }
    pathCache[pid] = path;
    return path;
}

std::pair<QString, std::optional<QString>> ProcessSampler::groupKey(int32_t pid, std::string_view processName)
{
    auto cached = pathCache.find(pid);
    QString path = cached != pathCache.end() ? cached->second : executablePath(pid);
    auto bundle = path.indexOf(QLatin1String(".app/"));
    if (bundle >= 0) {
        QString key = path.left(bundle) + QLatin1String(".app");
        return {key, key};
    }
    if (auto cgroup = readSmall(fs_, procPath(pid, "cgroup"), 16384)) {
        if (auto app = desktopapps::applicationIdFromCgroup(*cgroup)) return {*app, *app};
    }
    QString name = displayProcessName(pid, processName, path);
    if (name.isEmpty()) name = unnamedProcess(pid);
    return {QStringLiteral("pid:") + name, std::nullopt};
}

// The executable's file name; the kernel's name is cut at 15 bytes and often renamed by the program
// itself ("Isolated Web Co"), so it serves only when the executable can't be read.
QString ProcessSampler::displayProcessName(int32_t pid, std::string_view kernelName, const QString& path) const
{
    QString fromPath = lastPathComponent(path);
    if (!fromPath.isEmpty()) return fromPath;
    QString name = QString::fromUtf8(kernelName.data(), qsizetype(kernelName.size()));
    if (kernelName.size() == 15) {
        // A cut name: the first argument names the program in full, unless the program rewrote it
        // ("sshd: user [priv]").
        if (auto cmdline = readPrefix(fs_, procPath(pid, "cmdline"), 4096)) {
            QString first = lastPathComponent(platform::utf8UpToNul(*cmdline));
            if (first.startsWith(name) && !first.contains(u' ') && !first.contains(u':')) return first;
        }
    }
    return name;
}

std::optional<uint64_t> ProcessSampler::readMemory(int32_t pid, Tracked& tracked, std::optional<bool> swapInUse)
{
    // Without swap in use the small statm holds all of it; with swap (or not knowing) status, which
    // counts the swapped part as well.
    const bool fromStatus = !swapInUse || *swapInUse;
    if (tracked.memoryFromStatus != fromStatus) {
        tracked.memory.close();
        tracked.memoryFromStatus = fromStatus;
    }
    std::optional<std::string_view> status;
    if (fromStatus) {
        status = tracked.memory.read(fs_, pid, "status", memoryBuffer_, 16384, tracked.kept);
    } else {
        if (auto statm = tracked.memory.read(fs_, pid, "statm", memoryBuffer_, 512, tracked.kept))
            if (auto bytes = procfs::statmAnonymousBytes(*statm, pageSize_)) return bytes;
        tracked.memory.close();
        status = tracked.memory.read(fs_, pid, "status", memoryBuffer_, 16384, false);
    }
    if (!status) return std::nullopt;
    return statusKilobytes(*status, "RssAnon:") + statusKilobytes(*status, "VmSwap:");
}

std::optional<std::vector<ProcessUsage>> ProcessSampler::sample()
{
    // The pids in number order, each with its folder's inode.
    std::vector<std::pair<int32_t, uint64_t>> pids;
    for (const platform::DirEntry& e : procFolder_.entries()) {
        int32_t v = 0;
        auto res = std::from_chars(e.name.data(), e.name.data() + e.name.size(), v, 10);
        if (res.ec == std::errc() && res.ptr == e.name.data() + e.name.size() && !e.name.empty())
            pids.emplace_back(v, e.inode);
    }
    std::sort(pids.begin(), pids.end());
    std::optional<bool> swapInUse;
    if (auto meminfo = meminfo_.read(1 << 16)) swapInUse = procfs::swapInUse(*meminfo);
    const uint64_t sampleNumber = ++sampleNumber_;
    uint64_t now = monotonicNs(clock_);
    double elapsed = now > previousTime ? double(now - previousTime) : 0.0;

    std::unordered_map<int32_t, Raw> current;
    current.reserve(previous.size() + 16);
    std::vector<ProcessUsage> groups;
    QHash<QString, size_t> groupIndex;
    int64_t listed = 0;

    for (const auto& [pid, inode] : pids) {
        if (pid <= 0) continue;
        auto [entry, added] = tracked_.try_emplace(pid);
        Tracked& tracked = entry->second;
        if (!added && tracked.inode != inode) {
            if (tracked.kept) keptFiles_ -= 2;
            tracked = Tracked{};
            added = true;
        }
        if (added) {
            tracked.inode = inode;
            tracked.kept = keptFiles_ + 2 <= keptFileBudget_;
            if (tracked.kept) keptFiles_ += 2;
        }
        tracked.seen = sampleNumber;
        // A kernel thread stays one for its life; it is read once.
        if (tracked.kernelThread) continue;
        auto statText = tracked.stat.read(fs_, pid, "stat", statBuffer_, 4096, tracked.kept);
        std::optional<StatFields> stat = statText ? parseStat(*statText) : std::nullopt;
        if (stat && (stat->flags & kernelThreadFlag)) {
            tracked.kernelThread = true;
            tracked.stat.close();
            if (tracked.kept) keptFiles_ -= 2;
            tracked.kept = false;
            continue;
        }
        ++listed;
        if (!stat) continue;
        tracked.threadCount = stat->threadCount;
        auto memory = readMemory(pid, tracked, swapInUse);
        if (!memory) continue;

        Raw raw;
        raw.cpuTime = ticksToNs(stat->cpuTicks, timebase);
        raw.memory = *memory;
        raw.startedAt = stat->startTime;
        current[pid] = raw;

        double cpu = 0;
        auto prev = previous.find(pid);
        if (prev != previous.end() && prev->second.startedAt == raw.startedAt) {
            if (elapsed > 0 && raw.cpuTime >= prev->second.cpuTime)
                cpu = double(raw.cpuTime - prev->second.cpuTime) / elapsed;
        } else {
            pathCache.erase(pid);
            keyCache.erase(pid);
        }

        auto key = keyCache.find(pid);
        if (key == keyCache.end()) key = keyCache.emplace(pid, groupKey(pid, stat->name)).first;

        ChildProcess member{pid, QString(), cpu, raw.memory, 0};
        auto at = groupIndex.constFind(key->second.first);
        if (at != groupIndex.constEnd()) {
            ProcessUsage& g = groups[*at];
            g.cpu += cpu;
            g.memory += raw.memory;
            g.processCount += 1;
            g.children.push_back(std::move(member));
        } else {
            groupIndex.insert(key->second.first, groups.size());
            groups.push_back(ProcessUsage{key->second.first, QString(), cpu, raw.memory, 1, key->second.second, {std::move(member)}});
        }
    }

    readableCount_ = int64_t(current.size());
    totalCount_ = listed;
    std::erase_if(tracked_, [&](const auto& e) {
        if (e.second.seen == sampleNumber) return false;
        if (e.second.kept) keptFiles_ -= 2;
        return true;
    });
    std::erase_if(pathCache, [&](const auto& e) { return !current.count(e.first); });
    std::erase_if(keyCache, [&](const auto& e) { return !current.count(e.first); });

    bool first = previousTime == 0;
    previous = std::move(current);
    previousTime = now;
    if (first) return std::nullopt;
    return groups;
}

std::vector<ProcessUsage> ProcessSampler::finalize(std::vector<ProcessUsage> groups)
{
    for (ProcessUsage& g : groups) {
        for (ChildProcess& c : g.children) {
            auto path = pathCache.find(c.id);
            c.name = path != pathCache.end() && !path->second.isEmpty() ? lastPathComponent(path->second)
                                                                         : unnamedProcess(c.id);
            // Counted by the sample that made the groups.
            auto tracked = tracked_.find(c.id);
            c.threadCount = tracked != tracked_.end() ? int64_t(tracked->second.threadCount) : 0;
        }
        if (g.appPath) {
            auto& cache = displayNameCache();
            auto known = cache.constFind(*g.appPath);
            if (known != cache.constEnd()) {
                g.name = *known;
            } else if (!g.appPath->endsWith(QLatin1String(".app"))) {
                auto entry = desktopapps::desktopEntryName(fs_, dataDirs_, *g.appPath, QLocale::system().name());
                g.name = entry && !entry->isEmpty() ? *entry : desktopapps::fallbackName(*g.appPath);
                cache.insert(*g.appPath, g.name);
            } else {
                // Without a file manager's display name the bundle's folder name is what users see.
                QString name = lastPathComponent(*g.appPath);
                name.remove(QLatin1String(".app"), Qt::CaseSensitive);
                cache.insert(*g.appPath, name);
                g.name = name;
            }
        } else {
            auto colon = g.id.indexOf(u':');
            QString rest = colon >= 0 ? g.id.mid(colon + 1) : QString();
            g.name = !rest.isEmpty() ? rest : g.id.section(u':', 0, 0, QString::SectionSkipEmpty);
        }
    }
    return groups;
}

double ProcessSampler::readableRatio() const
{
    return totalCount_ > 0 ? double(readableCount_) / double(totalCount_) : 0.0;
}

namespace {

struct ThreadSample {
    uint64_t id = 0;
    QString name;
    uint64_t ticksNs = 0;
    std::optional<uint64_t> runNs;  // schedstat: exact run time, where the kernel keeps it
    bool running = false;
};

std::vector<ThreadSample> readThreads(const platform::SysFs& fs, int32_t pid, const ProcessSampler::Timebase& tb)
{
    std::vector<int32_t> tids = numericNames(fs.list(procPath(pid, "task")));
    if (tids.size() > threadLimit) tids.resize(threadLimit);
    std::vector<ThreadSample> out;
    out.reserve(tids.size());
    for (int32_t tid : tids) {
        std::string dir = "task/" + std::to_string(tid) + "/";
        auto text = readSmall(fs, procPath(pid, dir + "stat"), 4096);
        auto stat = text ? parseStat(*text) : std::nullopt;
        if (!stat) continue;
        ThreadSample t;
        t.id = uint64_t(tid);
        t.name = QString::fromUtf8(stat->name.data(), qsizetype(stat->name.size()));
        t.ticksNs = ticksToNs(stat->cpuTicks, tb);
        t.running = stat->state == 'R';
        if (auto sched = readSmall(fs, procPath(pid, dir + "schedstat"), 256)) {
            std::string_view s(*sched);
            t.runNs = number(s.substr(0, s.find(' ')));
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

std::vector<ThreadUsage> ProcessSampler::threads(int32_t pid, const platform::SysFs& fs, const platform::Clock& clock,
                                                 const std::function<void()>& wait)
{
    Timebase tb;
    tb.denom = systemClockTicks();
    std::vector<ThreadSample> before = readThreads(fs, pid, tb);
    if (before.empty()) return {};
    double start = clock.monotonic();
    if (wait) wait();
    else std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::vector<ThreadSample> after = readThreads(fs, pid, tb);
    double elapsedNs = (clock.monotonic() - start) * 1e9;

    std::unordered_map<uint64_t, const ThreadSample*> earlier;
    for (const auto& t : before) earlier[t.id] = &t;
    std::vector<ThreadUsage> out;
    out.reserve(after.size());
    for (const auto& t : after) {
        // A thread born in the window ran only inside it.
        auto e = earlier.find(t.id);
        const ThreadSample* was = e != earlier.end() ? e->second : nullptr;
        bool exact = t.runNs && (!was || was->runNs);
        uint64_t used = exact ? *t.runNs : t.ticksNs;
        uint64_t base = !was ? 0 : exact ? *was->runNs : was->ticksNs;
        used = used >= base ? used - base : 0;
        double cpu = elapsedNs > 0 ? double(used) / elapsedNs : 0.0;
        out.push_back(ThreadUsage{t.id, t.name, cpu, t.running});
    }
    std::stable_sort(out.begin(), out.end(), [](const ThreadUsage& a, const ThreadUsage& b) { return a.cpu > b.cpu; });
    return out;
}

std::optional<ProcessRanking> rankProcesses(ProcessSampler& sampler)
{
    auto groups = sampler.sample();
    if (!groups) return std::nullopt;
    auto top = [&](auto key) {
        std::vector<ProcessUsage> list = *groups;
        std::stable_sort(list.begin(), list.end(), [&](const ProcessUsage& a, const ProcessUsage& b) { return key(a) > key(b); });
        if (list.size() > 8) list.resize(8);
        return sampler.finalize(std::move(list));
    };
    ProcessRanking r;
    r.topByCPU = top([](const ProcessUsage& g) { return g.cpu; });
    r.topByMemory = top([](const ProcessUsage& g) { return g.memory; });
    r.readableRatio = sampler.readableRatio();
    return r;
}

int32_t ownProcessId() { return int32_t(::getpid()); }

bool isOwnProcess(const ProcessUsage& group, int32_t ownPid)
{
    return std::any_of(group.children.begin(), group.children.end(), [&](const ChildProcess& c) { return c.id == ownPid; });
}
