#pragma once

#include "platform/Clock.h"
#include "platform/KeptFile.h"
#include "platform/SysFs.h"
#include "readings/linux/PidFiles.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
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
    int64_t threadCount = 0;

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

// Ranks the processes of the machine by application. Each `sample` measures every process it may
// read (CPU time and physical footprint from /proc) and merges them into groups: one per outermost
// ".app" bundle, one per process name otherwise. Kernel threads are no applications and are left out
// of everything, the counts included. One instance lives on the monitor's worker; it is not
// thread-safe.
class ProcessSampler {
public:
    // CPU clock ticks to nanoseconds: ns = ticks × numer ÷ denom.
    struct Timebase {
        uint64_t numer = 1'000'000'000;
        uint64_t denom = 100;
    };

    explicit ProcessSampler(platform::SysFs fs = platform::SysFs::system(),
                            const platform::Clock& clock = platform::Clock::system(),
                            uint64_t clockTicksPerSecond = systemClockTicks());

    // Unsorted, unnamed groups with their CPU shares since the previous call; none on the first call.
    std::optional<std::vector<ProcessUsage>> sample();
    // The same groups in the same order with group and member names and thread counts. Must follow
    // the `sample` that made the groups, on the same sampler.
    std::vector<ProcessUsage> finalize(std::vector<ProcessUsage> groups);

    // Steps of `sample`. `processName` is the kernel's name of the process (may be empty).
    std::pair<QString, std::optional<QString>> groupKey(int32_t pid, std::string_view processName);
    QString executablePath(int32_t pid);
    std::vector<int32_t> listAllPIDs() const;

    // Processes measured at the last sample, and processes listed then (kernel threads in neither).
    int64_t readableCount() const { return readableCount_; }
    int64_t totalCount() const { return totalCount_; }
    // readableCount ÷ totalCount; 0 when nothing was listed.
    double readableRatio() const;

    // The threads of one process, highest CPU first, at most 2048. Linux keeps no recent CPU share
    // per thread, so each thread's run time is read twice, `wait` apart (a quarter second by
    // default); threads that end meanwhile are left out. Keeps no state: any thread may call it.
    static std::vector<ThreadUsage> threads(int32_t pid, const platform::SysFs& fs = platform::SysFs::system(),
                                            const platform::Clock& clock = platform::Clock::system(),
                                            const std::function<void()>& wait = {});

    // Application path → group name, shared by every sampler for the whole run (worker only).
    static QHash<QString, QString>& displayNameCache();

    // Where applications' desktop entries are looked for (the XDG data folders by default).
    void setApplicationDataDirs(std::vector<std::string> dirs) { dataDirs_ = std::move(dirs); }

    static uint64_t systemClockTicks();

private:
    struct Raw {
        uint64_t cpuTime = 0;    // ns
        uint64_t memory = 0;     // bytes
        uint64_t startedAt = 0;  // clock ticks after boot
    };

    // What the scan keeps of a pid between samples. Its folder's inode tells one process under a pid
    // from the next (/proc numbers its folders afresh for each process): a kernel thread is read once,
    // and kept files are dropped with their process. Pids past the budget of open files are read by
    // path each time.
    struct Tracked {
        uint64_t inode = 0;
        bool kernelThread = false;
        bool kept = false;  // counted against the budget of open files
        bool memoryFromStatus = false;
        uint64_t threadCount = 0;
        uint64_t seen = 0;  // the sample that last listed the pid
        procfs::PidFile stat;
        procfs::PidFile memory;
    };

    QString displayProcessName(int32_t pid, std::string_view kernelName, const QString& path) const;
    std::optional<uint64_t> readMemory(int32_t pid, Tracked& tracked, std::optional<bool> swapInUse);

    platform::SysFs fs_;
    const platform::Clock& clock_;
    std::vector<std::string> dataDirs_;
    std::unordered_map<int32_t, Raw> previous;
    uint64_t previousTime = 0;  // monotonic ns; 0 = never sampled
    std::unordered_map<int32_t, QString> pathCache;
    std::unordered_map<int32_t, std::pair<QString, std::optional<QString>>> keyCache;
    Timebase timebase;
    int64_t readableCount_ = 0;
    int64_t totalCount_ = 0;
    platform::KeptFolder procFolder_;
    platform::KeptFile meminfo_;
    std::unordered_map<int32_t, Tracked> tracked_;
    uint64_t sampleNumber_ = 0;
    size_t keptFiles_ = 0;
    size_t keptFileBudget_ = 0;
    uint64_t pageSize_ = 4096;
    std::string statBuffer_;
    std::string memoryBuffer_;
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
