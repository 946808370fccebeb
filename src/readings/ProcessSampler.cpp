/*
 * Samples the process table, measuring each process's CPU rate and memory and grouping processes
 * by app bundle, application id or name. `sample` keeps a per-pid Entry holding raw figures, path,
 * group key and the number of the sample it was last measured in. The next sample uses it to diff
 * CPU time and reuse keys. `finalize` names groups and members from those entries, so it belongs
 * between the sample that made the groups and the next one. `threads` separately measures one
 * process's threads across two reads.
 */
#include "readings/ProcessSampler.h"

#include "platform/Text.h"
#include "readings/Plausible.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t threadLimit = 2048;
// The kernel keeps a process's name in 16 bytes with the terminating NUL.
constexpr size_t kernelNameLength = 15;

// Trailing slashes are trimmed first: "/usr/bin/" gives "bin", "/" stays "/", and a string without
// a slash comes back whole.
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
    // The result is ticks × numer ÷ denom, saturating at UINT64_MAX.
    return ns > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(ns);
}

uint64_t monotonicNs(const platform::Clock& clock)
{
    double s = clock.monotonic();
    // Non-positive readings give 0, which `sample` also reads as never sampled; 1.5 s gives
    // 1,500,000,000 ns.
    return s > 0 ? static_cast<uint64_t>(std::llround(s * 1e9)) : 0;
}

}  // namespace

ProcessSampler::ProcessSampler(std::unique_ptr<ProcessTable> table, const platform::Clock& clock,
                               uint64_t clockTicksPerSecond)
    : table_(std::move(table)), clock_(clock)
{
    // Zero ticks per second would make ticksToNs divide by zero, so 100 is used instead.
    timebase_.denom = clockTicksPerSecond > 0 ? clockTicksPerSecond : 100;
}

QHash<QString, QString>& ProcessSampler::displayNameCache()
{
    // A function-local static shared by every ProcessSampler for the program's life; no lock is
    // taken here.
    static QHash<QString, QString> cache;
    return cache;
}

QString ProcessSampler::executablePath(int32_t pid)
{
    QString path = table_->executablePath(pid);
    // Stores even an empty path, so groupKey does not ask the table again for this pid.
    entries_[pid].path = path;
    return path;
}

std::pair<QString, std::optional<QString>> ProcessSampler::groupKey(int32_t pid, std::string_view processName)
{
    auto entry = entries_.find(pid);
    QString path = entry != entries_.end() && entry->second.path ? *entry->second.path : executablePath(pid);
    auto bundle = path.indexOf(QLatin1String(".app/"));
    // A path inside a bundle groups by the bundle: "/x/Y.app/Contents/y" gives key and app path
    // "/x/Y.app".
    if (bundle >= 0) {
        QString key = path.left(bundle) + QLatin1String(".app");
        return {key, key};
    }
    // Next, an application id serves as both key and app path.
    if (auto app = table_->applicationId(pid)) return {*app, *app};
    QString name = displayProcessName(pid, processName, path);
    if (name.isEmpty()) name = unnamedProcess(pid);
    // Otherwise processes group by name with no app path, so two "bash" processes share
    // "pid:bash".
    return {QStringLiteral("pid:") + name, std::nullopt};
}

// The executable's file name; the kernel's name is cut at 15 bytes and often renamed by the program
// itself ("Isolated Web Co"), so it serves only when the executable can't be read.
QString ProcessSampler::displayProcessName(int32_t pid, std::string_view kernelName, const QString& path) const
{
    QString fromPath = lastPathComponent(path);
    if (!fromPath.isEmpty()) return fromPath;
    QString name = QString::fromUtf8(kernelName.data(), qsizetype(kernelName.size()));
    // Only names of exactly 15 bytes can have been cut.
    if (kernelName.size() == kernelNameLength) {
        // A cut name: the first argument names the program in full, unless the program rewrote it
        // ("sshd: user [priv]").
        if (auto argument = table_->firstArgument(pid)) {
            QString first = lastPathComponent(*argument);
            // The argument is used only if it extends the cut name and has no space or colon.
            if (first.startsWith(name) && !first.contains(u' ') && !first.contains(u':')) return first;
        }
    }
    return name;
}

const ProcessSampler::Entry* ProcessSampler::measuredLast(int32_t pid) const
{
    auto entry = entries_.find(pid);
    // Entries not measured in the latest sample, or from before any sample, give nullptr.
    return entry != entries_.end() && entry->second.measured == samples_ && samples_ > 0 ? &entry->second : nullptr;
}

std::optional<std::vector<ProcessUsage>> ProcessSampler::sample()
{
    std::vector<int32_t> pids = table_->processIds();
    uint64_t now = monotonicNs(clock_);
    // In nanoseconds; a clock that stalls or goes back gives 0, which means no CPU rate.
    double elapsed = now > previousTime_ ? double(now - previousTime_) : 0.0;
    const uint64_t sampleNumber = ++samples_;

    // The entries of one sample are kept in place for the next, so a steady machine costs no allocation
    // per process.
    std::vector<ProcessUsage> groups;
    // Reserved from the previous sample's group count.
    groups.reserve(groupsBefore_);
    QHash<QString, size_t> groupIndex;
    groupIndex.reserve(qsizetype(groupsBefore_));
    int64_t listed = 0;
    int64_t measured = 0;

    for (int32_t pid : pids) {
        // Kernel threads are neither listed nor measured. A process whose stat fails is listed but
        // not measured, and readableRatio divides the two counts.
        if (pid <= 0) continue;
        std::optional<ProcessTable::Stat> stat = table_->stat(pid);
        if (stat && stat->kernelThread) continue;
        ++listed;
        if (!stat) continue;
        auto footprint = table_->footprint(pid);
        if (!footprint) continue;
        ++measured;

        Raw raw;
        raw.cpuTime = ticksToNs(stat->cpuTicks, timebase_);
        raw.memory = *footprint;
        raw.startedAt = stat->startedAt;
        raw.threadCount = stat->threadCount;

        Entry& entry = entries_[pid];
        double cpu = 0;
        // A CPU rate needs the same process measured in the immediately preceding sample, with the
        // same start time. Otherwise the pid may have been reused, so path and key are cleared and
        // recomputed. Example: 2.0e9 ns more CPU over 1.0e9 ns elapsed gives 2.0 cores.
        if (entry.measured != 0 && entry.measured + 1 == sampleNumber && entry.raw.startedAt == raw.startedAt) {
            // A CPU counter that went backwards gives 0.
            if (elapsed > 0 && raw.cpuTime >= entry.raw.cpuTime)
                cpu = double(raw.cpuTime - entry.raw.cpuTime) / elapsed;
        } else {
            entry.path.reset();
            entry.key.reset();
        }
        entry.raw = raw;
        entry.measured = sampleNumber;
        // Computed once while the same process keeps its pid.
        if (!entry.key) entry.key = groupKey(pid, stat->name);
        const auto& [groupId, appPath] = *entry.key;

        // Name and thread count are filled in by finalize.
        ChildProcess member{pid, QString(), cpu, raw.memory, 0};
        auto at = groupIndex.constFind(groupId);
        if (at != groupIndex.constEnd()) {
            ProcessUsage& g = groups[*at];
            g.cpu += cpu;
            // Each member is within the machine's memory; only a forged table of hundreds could reach the top.
            g.memory = raw.memory > UINT64_MAX - g.memory ? UINT64_MAX : g.memory + raw.memory;
            g.processCount += 1;
            g.children.push_back(std::move(member));
        } else {
            groupIndex.insert(groupId, groups.size());
            groups.push_back(ProcessUsage{groupId, QString(), cpu, raw.memory, 1, appPath, {std::move(member)}});
        }
    }

    readableCount_ = measured;
    totalCount_ = listed;
    groupsBefore_ = groups.size();
    // Drops processes that vanished or could not be measured this time, so a reused pid starts
    // fresh.
    std::erase_if(entries_, [&](const auto& e) { return e.second.measured != sampleNumber; });

    bool first = previousTime_ == 0;
    previousTime_ = now;
    // The first sample only primes the entries and the time.
    if (first) return std::nullopt;
    return groups;
}

std::vector<ProcessUsage> ProcessSampler::finalize(std::vector<ProcessUsage> groups)
{
    for (ProcessUsage& g : groups) {
        for (ChildProcess& c : g.children) {
            // Counted by the sample that made the groups.
            const Entry* entry = measuredLast(c.id);
            // The name comes from the cached path's last component, else from the
            // unnumbered-process text with the pid.
            c.name = entry && entry->path && !entry->path->isEmpty() ? lastPathComponent(*entry->path)
                                                                     : unnamedProcess(c.id);
            // More threads than the kernel can hold is a broken figure: counted as not read.
            const bool counted = entry && entry->raw.threadCount <= uint64_t(readings::mostThreads);
            c.threadCount = counted ? int64_t(entry->raw.threadCount) : 0;
        }
        if (g.appPath) {
            // App names are cached by app path across samplers. Application ids, which lack
            // ".app", are named by the table in the system locale.
            auto& cache = displayNameCache();
            auto known = cache.constFind(*g.appPath);
            if (known != cache.constEnd()) {
                g.name = *known;
            } else if (!g.appPath->endsWith(QLatin1String(".app"))) {
                g.name = table_->applicationName(*g.appPath, QLocale::system().name());
                cache.insert(*g.appPath, g.name);
            } else {
                // Without a file manager's display name the bundle's folder name is what users see.
                QString name = lastPathComponent(*g.appPath);
                // Removes each ".app": "Foo.app" gives "Foo".
                name.remove(QLatin1String(".app"), Qt::CaseSensitive);
                cache.insert(*g.appPath, name);
                g.name = name;
            }
        } else {
            // Name-grouped ids read "pid:name": "pid:bash" gives "bash" and "pid:sshd: user" gives
            // "sshd: user". With nothing after the colon, the part before it is used.
            auto colon = g.id.indexOf(u':');
            QString rest = colon >= 0 ? g.id.mid(colon + 1) : QString();
            g.name = !rest.isEmpty() ? rest : g.id.section(u':', 0, 0, QString::SectionSkipEmpty);
        }
    }
    return groups;
}

double ProcessSampler::readableRatio() const
{
    // 0 before any process has been listed.
    return totalCount_ > 0 ? double(readableCount_) / double(totalCount_) : 0.0;
}

std::vector<ThreadUsage> ProcessSampler::threads(int32_t pid, ProcessTable& table, uint64_t clockTicksPerSecond,
                                                 const platform::Clock& clock, const std::function<void()>& wait)
{
    Timebase tb;
    tb.denom = clockTicksPerSecond > 0 ? clockTicksPerSecond : 100;
    // An empty first read (the process is gone or unreadable) ends the measurement.
    std::vector<ProcessTable::ThreadStat> before = table.threads(pid, threadLimit);
    if (before.empty()) return {};
    double start = clock.monotonic();
    // Defaults to 250 ms; the elapsed time is measured around the wait, not assumed.
    if (wait) wait();
    else std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::vector<ProcessTable::ThreadStat> after = table.threads(pid, threadLimit);
    double elapsedNs = (clock.monotonic() - start) * 1e9;

    std::unordered_map<uint64_t, const ProcessTable::ThreadStat*> earlier;
    for (const auto& t : before) earlier[t.id] = &t;
    std::vector<ThreadUsage> out;
    out.reserve(after.size());
    for (const auto& t : after) {
        // A thread born in the window ran only inside it.
        auto e = earlier.find(t.id);
        const ProcessTable::ThreadStat* was = e != earlier.end() ? e->second : nullptr;
        // Nanosecond run times are used only when both ends have them, so both ends use one unit.
        // A thread absent before has a base of 0.
        bool exact = t.runNs && (!was || was->runNs);
        uint64_t used = exact ? *t.runNs : ticksToNs(t.stat.cpuTicks, tb);
        uint64_t base = !was ? 0 : exact ? *was->runNs : ticksToNs(was->stat.cpuTicks, tb);
        // A drop between reads clamps to 0.
        used = used >= base ? used - base : 0;
        // Fraction of one core: 125 ms run over 250 ms gives 0.5.
        double cpu = elapsedNs > 0 ? double(used) / elapsedNs : 0.0;
        const std::string& name = t.stat.name;
        out.push_back(ThreadUsage{t.id, QString::fromUtf8(name.data(), qsizetype(name.size())), cpu, t.stat.state == 'R'});
    }
    // Stable, so ties keep the table's order.
    std::stable_sort(out.begin(), out.end(), [](const ThreadUsage& a, const ThreadUsage& b) { return a.cpu > b.cpu; });
    return out;
}

std::optional<ProcessRanking> rankProcesses(ProcessSampler& sampler)
{
    auto groups = sampler.sample();
    if (!groups) return std::nullopt;
    // Each list copies all groups, sorts them descending, keeps eight and finalizes them while the
    // sample's entries are still current.
    auto top = [&](auto key) {
        std::vector<ProcessUsage> list = *groups;
        std::stable_sort(list.begin(), list.end(), [&](const ProcessUsage& a, const ProcessUsage& b) { return key(a) > key(b); });
        if (list.size() > 8) list.resize(8);
        return sampler.finalize(std::move(list));
    };
    ProcessRanking r;
    r.topByCPU = top([](const ProcessUsage& g) { return g.cpu; });
    r.topByMemory = top([](const ProcessUsage& g) { return g.memory; });
    // The ratio counted by the sample just taken.
    r.readableRatio = sampler.readableRatio();
    return r;
}

int32_t ownProcessId() { return int32_t(::getpid()); }

bool isOwnProcess(const ProcessUsage& group, int32_t ownPid)
{
    // True when any member of the group has the given pid.
    return std::any_of(group.children.begin(), group.children.end(), [&](const ChildProcess& c) { return c.id == ownPid; });
}
