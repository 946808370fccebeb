#pragma once

#include "platform/Clock.h"
#include "platform/SysFs.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A CPU share is a fraction of one core (a busy multi-threaded process exceeds 1); memory is bytes of
// physical footprint. Names stay empty until the sampler names the groups it ranked.

// One process of a group, by pid.
struct ChildProcess {
    int32_t id = 0;
    QString name;
    double cpu = 0;
    uint64_t memory = 0;
    int64_t threadCount = 0;  // 0 when it could not be read; at most `readings::mostThreads`

    bool operator==(const ChildProcess&) const = default;
};

// One group: an application (a bundle "…/Name.app", or the id of the desktop's application unit such
// as "org.mozilla.firefox"; also `appPath`) or a process name ("pid:" + name).
struct ProcessUsage {
    QString id;
    QString name;
    double cpu = 0;
    uint64_t memory = 0;
    int64_t processCount = 0;
    std::optional<QString> appPath;
    std::vector<ChildProcess> children;  // in the order the pids were listed

    bool operator==(const ProcessUsage&) const = default;
};

// One thread of a process, by the kernel's thread identifier.
struct ThreadUsage {
    uint64_t id = 0;
    QString name;  // may be empty
    double cpu = 0;
    bool isRunning = false;

    bool operator==(const ThreadUsage&) const = default;
};

// What the sampler asks of the machine's process table. Every answer may be missing: a process can
// end between two questions, and other users' processes are partly unreadable.
class ProcessTable {
public:
    // One process's (or thread's) counters as the kernel keeps them.
    struct Stat {
        std::string name;  // the kernel's name of it, cut at 15 bytes; may be empty
        char state = '?';
        bool kernelThread = false;
        uint64_t cpuTicks = 0;  // user + system time, clock ticks
        uint64_t threadCount = 0;
        uint64_t startedAt = 0;  // clock ticks after boot
    };
    struct ThreadStat {
        uint64_t id = 0;
        Stat stat;
        std::optional<uint64_t> runNs;  // exact run time, where the kernel keeps it
    };

    virtual ~ProcessTable() = default;

    // Every process id, ascending.
    virtual std::vector<int32_t> processIds() = 0;
    virtual std::optional<Stat> stat(int32_t pid) = 0;
    // Memory the process alone holds (anonymous resident pages plus what of them was swapped out).
    virtual std::optional<uint64_t> footprint(int32_t pid) = 0;
    // The executable's path (from the command line where the executable can't be resolved); empty
    // when it cannot be told.
    virtual QString executablePath(int32_t pid) = 0;
    // The first argument of the command line as the process left it.
    virtual std::optional<QString> firstArgument(int32_t pid) = 0;
    // The desktop application the process belongs to, by its id; absent outside one.
    virtual std::optional<QString> applicationId(int32_t pid) = 0;
    // The name users know the application by, for `locale` ("zh_CN").
    virtual QString applicationName(const QString& applicationId, const QString& locale) = 0;
    // At most `limit` threads of the process, by ascending id.
    virtual std::vector<ThreadStat> threads(int32_t pid, size_t limit) = 0;
};

// Ranks the processes of the machine by application. Each `sample` measures every process it may
// read (CPU time and physical footprint) and merges them into groups: one per outermost ".app"
// bundle or desktop application, one per process name otherwise. Kernel threads are no applications
// and are left out of everything, the counts included. One instance lives on the monitor's worker; it
// is not thread-safe.
class ProcessSampler {
public:
    // CPU clock ticks to nanoseconds: ns = ticks × numer ÷ denom.
    struct Timebase {
        uint64_t numer = 1'000'000'000;
        uint64_t denom = 100;
    };

    ProcessSampler(std::unique_ptr<ProcessTable> table, const platform::Clock& clock, uint64_t clockTicksPerSecond);
    // The process table of the kernel under `fs`.
    explicit ProcessSampler(platform::SysFs fs, const platform::Clock& clock = platform::Clock::system(),
                            uint64_t clockTicksPerSecond = systemClockTicks());

    // Unsorted, unnamed groups with their CPU shares since the previous call; none on the first call.
    std::optional<std::vector<ProcessUsage>> sample();
    // The same groups in the same order with group and member names and thread counts. Must follow
    // the `sample` that made the groups, on the same sampler.
    std::vector<ProcessUsage> finalize(std::vector<ProcessUsage> groups);

    // Steps of `sample`. `processName` is the kernel's name of the process (may be empty).
    std::pair<QString, std::optional<QString>> groupKey(int32_t pid, std::string_view processName);
    QString executablePath(int32_t pid);
    std::vector<int32_t> listAllPIDs() const { return table_->processIds(); }

    // Processes measured at the last sample, and processes listed then (kernel threads in neither).
    int64_t readableCount() const { return readableCount_; }
    int64_t totalCount() const { return totalCount_; }
    // readableCount ÷ totalCount; 0 when nothing was listed.
    double readableRatio() const;

    // The threads of one process, highest CPU first, at most 2048. The kernel keeps no recent CPU
    // share per thread, so each thread's run time is read twice, `wait` apart (a quarter second by
    // default); threads that end meanwhile are left out. Keeps no state: any thread may call it.
    static std::vector<ThreadUsage> threads(int32_t pid, ProcessTable& table, uint64_t clockTicksPerSecond,
                                            const platform::Clock& clock, const std::function<void()>& wait = {});
    static std::vector<ThreadUsage> threads(int32_t pid, const platform::SysFs& fs,
                                            const platform::Clock& clock = platform::Clock::system(),
                                            const std::function<void()>& wait = {});

    // Application path → group name, shared by every sampler for the whole run (worker only).
    static QHash<QString, QString>& displayNameCache();

    static uint64_t systemClockTicks();

private:
    struct Raw {
        uint64_t cpuTime = 0;    // ns
        uint64_t memory = 0;     // bytes
        uint64_t startedAt = 0;  // clock ticks after boot
        uint64_t threadCount = 0;
    };

    // What is kept of a process between samples.
    struct Entry {
        Raw raw;
        uint64_t measured = 0;  // the sample that last measured it; 0 = none yet
        std::optional<QString> path;
        std::optional<std::pair<QString, std::optional<QString>>> key;
    };

    QString displayProcessName(int32_t pid, std::string_view kernelName, const QString& path) const;
    const Entry* measuredLast(int32_t pid) const;

    std::unique_ptr<ProcessTable> table_;
    const platform::Clock& clock_;
    std::unordered_map<int32_t, Entry> entries_;
    uint64_t samples_ = 0;
    uint64_t previousTime_ = 0;  // monotonic ns; 0 = never sampled
    size_t groupsBefore_ = 0;
    Timebase timebase_;
    int64_t readableCount_ = 0;
    int64_t totalCount_ = 0;
};

// What the monitor publishes from one sample: the eight groups with the most CPU and the eight with
// the most memory (a group may stand in both), named, and the share of processes that could be read.
struct ProcessRanking {
    std::vector<ProcessUsage> topByCPU;
    std::vector<ProcessUsage> topByMemory;
    double readableRatio = 0;

    bool operator==(const ProcessRanking&) const = default;
};

// One sample ranked; none when the sampler has no interval yet.
std::optional<ProcessRanking> rankProcesses(ProcessSampler& sampler);

// This program's own process id. The program recognises itself in the process lists by it.
int32_t ownProcessId();
// Whether the group holds this program's own process (`ownPid` for tests).
bool isOwnProcess(const ProcessUsage& group, int32_t ownPid = ownProcessId());
