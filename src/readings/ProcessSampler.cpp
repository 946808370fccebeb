#include "readings/ProcessSampler.h"

#include "platform/Text.h"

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

}  // namespace

ProcessSampler::ProcessSampler(std::unique_ptr<ProcessTable> table, const platform::Clock& clock,
                               uint64_t clockTicksPerSecond)
    : table_(std::move(table)), clock_(clock)
{
    timebase_.denom = clockTicksPerSecond > 0 ? clockTicksPerSecond : 100;
}

QHash<QString, QString>& ProcessSampler::displayNameCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

QString ProcessSampler::executablePath(int32_t pid)
{
    QString path = table_->executablePath(pid);
    pathCache_[pid] = path;
    return path;
}

std::pair<QString, std::optional<QString>> ProcessSampler::groupKey(int32_t pid, std::string_view processName)
{
    auto cached = pathCache_.find(pid);
    QString path = cached != pathCache_.end() ? cached->second : executablePath(pid);
    auto bundle = path.indexOf(QLatin1String(".app/"));
    if (bundle >= 0) {
        QString key = path.left(bundle) + QLatin1String(".app");
        return {key, key};
    }
    if (auto app = table_->applicationId(pid)) return {*app, *app};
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
    if (kernelName.size() == kernelNameLength) {
        // A cut name: the first argument names the program in full, unless the program rewrote it
        // ("sshd: user [priv]").
        if (auto argument = table_->firstArgument(pid)) {
            QString first = lastPathComponent(*argument);
            if (first.startsWith(name) && !first.contains(u' ') && !first.contains(u':')) return first;
        }
    }
    return name;
}

std::optional<std::vector<ProcessUsage>> ProcessSampler::sample()
{
    std::vector<int32_t> pids = table_->processIds();
    uint64_t now = monotonicNs(clock_);
    double elapsed = now > previousTime_ ? double(now - previousTime_) : 0.0;

    std::unordered_map<int32_t, Raw> current;
    current.reserve(previous_.size() + 16);
    std::vector<ProcessUsage> groups;
    QHash<QString, size_t> groupIndex;
    int64_t listed = 0;

    for (int32_t pid : pids) {
        if (pid <= 0) continue;
        std::optional<ProcessTable::Stat> stat = table_->stat(pid);
        if (stat && stat->kernelThread) continue;
        ++listed;
        if (!stat) continue;
        auto footprint = table_->footprint(pid);
        if (!footprint) continue;

        Raw raw;
        raw.cpuTime = ticksToNs(stat->cpuTicks, timebase_);
        raw.memory = *footprint;
        raw.startedAt = stat->startedAt;
        raw.threadCount = stat->threadCount;
        current[pid] = raw;

        double cpu = 0;
        auto prev = previous_.find(pid);
        if (prev != previous_.end() && prev->second.startedAt == raw.startedAt) {
            if (elapsed > 0 && raw.cpuTime >= prev->second.cpuTime)
                cpu = double(raw.cpuTime - prev->second.cpuTime) / elapsed;
        } else {
            pathCache_.erase(pid);
            keyCache_.erase(pid);
        }

        auto key = keyCache_.find(pid);
        if (key == keyCache_.end()) key = keyCache_.emplace(pid, groupKey(pid, stat->name)).first;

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
    std::erase_if(pathCache_, [&](const auto& e) { return !current.count(e.first); });
    std::erase_if(keyCache_, [&](const auto& e) { return !current.count(e.first); });

    bool first = previousTime_ == 0;
    previous_ = std::move(current);
    previousTime_ = now;
    if (first) return std::nullopt;
    return groups;
}

std::vector<ProcessUsage> ProcessSampler::finalize(std::vector<ProcessUsage> groups)
{
    for (ProcessUsage& g : groups) {
        for (ChildProcess& c : g.children) {
            auto path = pathCache_.find(c.id);
            c.name = path != pathCache_.end() && !path->second.isEmpty() ? lastPathComponent(path->second)
                                                                         : unnamedProcess(c.id);
            // Counted by the sample that made the groups.
            auto raw = previous_.find(c.id);
            c.threadCount = raw != previous_.end() ? int64_t(raw->second.threadCount) : 0;
        }
        if (g.appPath) {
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

std::vector<ThreadUsage> ProcessSampler::threads(int32_t pid, ProcessTable& table, uint64_t clockTicksPerSecond,
                                                 const platform::Clock& clock, const std::function<void()>& wait)
{
    Timebase tb;
    tb.denom = clockTicksPerSecond > 0 ? clockTicksPerSecond : 100;
    std::vector<ProcessTable::ThreadStat> before = table.threads(pid, threadLimit);
    if (before.empty()) return {};
    double start = clock.monotonic();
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
        bool exact = t.runNs && (!was || was->runNs);
        uint64_t used = exact ? *t.runNs : ticksToNs(t.stat.cpuTicks, tb);
        uint64_t base = !was ? 0 : exact ? *was->runNs : ticksToNs(was->stat.cpuTicks, tb);
        used = used >= base ? used - base : 0;
        double cpu = elapsedNs > 0 ? double(used) / elapsedNs : 0.0;
        const std::string& name = t.stat.name;
        out.push_back(ThreadUsage{t.id, QString::fromUtf8(name.data(), qsizetype(name.size())), cpu, t.stat.state == 'R'});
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
