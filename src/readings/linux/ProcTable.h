#pragma once

#include "platform/KeptFile.h"
#include "platform/SysFs.h"
#include "readings/Plausible.h"
#include "readings/ProcessSampler.h"
#include "readings/linux/PidFiles.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace linuxsys {

// The process table in /proc: stat, status, exe, cmdline, cgroup and task/ of each process; the
// desktop's application units stand for application bundles. Each listing remembers the listed pids,
// so a pid's stat and memory files stay open between samples and a kernel thread is read once. /proc
// is listed again only when a pid was handed out since the last listing (no new process can have
// started otherwise); in between, the kept files tell which processes ended. Not thread-safe.
class ProcTable : public ProcessTable {
public:
    explicit ProcTable(platform::SysFs fs);

    // Where applications' desktop entries are looked for (the XDG data folders by default).
    void setApplicationDataDirs(std::vector<std::string> dirs) { dataDirs_ = std::move(dirs); }

    std::vector<int32_t> processIds() override;
    std::optional<Stat> stat(int32_t pid) override;
    std::optional<uint64_t> footprint(int32_t pid) override;
    QString executablePath(int32_t pid) override;
    std::optional<QString> firstArgument(int32_t pid) override;
    std::optional<QString> applicationId(int32_t pid) override;
    QString applicationName(const QString& applicationId, const QString& locale) override;
    std::vector<ThreadStat> threads(int32_t pid, size_t limit) override;

    // How long all threads of a process have run, in ns, as the kernel keeps it; absent when it can't
    // be told. The default asks the kernel's CPU clock of the process on the running system's /proc.
    using RunClock = std::function<std::optional<uint64_t>(int32_t pid)>;
    void setRunClock(RunClock clock) { runClock_ = std::move(clock); }

    // The fields of a /proc/<pid>/stat text; absent when it is malformed.
    static std::optional<Stat> parseStat(std::string_view text);

    // A process's memory figure is read again at least this often (in samples) even while its stat
    // shows no sign of change.
    static constexpr uint8_t memoryRereadEvery = 10;

private:
    // The counters of a stat text that move whenever the process's memory can have moved.
    struct MemoryMark {
        uint64_t minorFaults = 0;
        uint64_t majorFaults = 0;
        uint64_t virtualSize = 0;
        uint64_t residentPages = 0;
        bool operator==(const MemoryMark&) const = default;
    };
    static std::optional<Stat> parseStat(std::string_view text, std::optional<MemoryMark>& mark);
    // What is kept of a listed pid. Its folder's inode tells one process under a pid from the next
    // (/proc numbers its folders afresh for each process), so kept files are dropped with their
    // process. Pids past the budget of open files are read by path each time; the stat, read at every
    // sample, is kept before any memory file, read only when the stat says the memory may have moved.
    // A process is first asked through its CPU clock whether any of its threads ran at all.
    struct Tracked {
        uint64_t inode = 0;
        bool kernelThread = false;
        bool statKept = false;  // counted against the budget of open files
        bool memoryKept = false;
        bool memoryFromStatus = false;
        uint8_t reuses = 0;  // memory figures reused since the last read
        uint64_t seen = 0;  // the listing that last saw the pid
        uint64_t readListing = 0;  // the listing `known` and `statMark` answer for
        std::optional<Stat> known;  // the stat as last read
        std::optional<uint64_t> runTime;  // the process's run time just before `known` was read
        std::optional<MemoryMark> statMark;
        std::optional<MemoryMark> memoryMark;  // the stat's mark when `memoryFigure` was read
        std::optional<uint64_t> memoryFigure;
        procfs::PidFile stat;
        procfs::PidFile memory;
    };

    void forget(Tracked& tracked);
    // Brings `known` up to this listing; false when the kept stat says the process is gone.
    bool refresh(Tracked& tracked, int32_t pid);
    std::optional<uint64_t> measuredFootprint(int32_t pid);
    std::optional<uint64_t> readFootprint(Tracked& tracked, int32_t pid, bool fromStatus);
    // The pid handed out last (from /proc/loadavg), when /proc shows this program's own pid namespace.
    std::optional<uint64_t> newestPid();
    bool listingUnneeded(std::optional<uint64_t> newest) const;
    std::vector<int32_t> knownPids(uint64_t listing);

    platform::SysFs fs_;
    std::vector<std::string> dataDirs_;
    platform::KeptFolder procFolder_;
    platform::KeptFile meminfo_;
    platform::KeptFile loadavg_;
    bool ownNamespace_ = false;  // /proc numbers processes as this program's namespace does
    std::optional<uint64_t> newestAtListing_;  // the newest pid just before the last listing
    std::unordered_map<int32_t, Tracked> tracked_;
    Tracked* lastStat_ = nullptr;  // the pid stat() read last, which footprint() asks after next
    int32_t lastStatPid_ = 0;
    std::optional<bool> swapInUse_;
    uint64_t memoryBound_ = readings::mostBytes;  // the most one process can hold, from the listing's meminfo
    uint64_t listing_ = 0;
    size_t keptFiles_ = 0;
    size_t keptFileBudget_ = 0;
    uint64_t pageSize_ = 4096;
    std::string statBuffer_;
    std::string memoryBuffer_;
    RunClock runClock_;
};

}  // namespace linuxsys
