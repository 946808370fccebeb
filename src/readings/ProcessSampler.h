#pragma once

#include <QString>
#include <cstdint>
#include <optional>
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

// One group: an application bundle ("…/Name.app", also `appPath`) or a process name ("pid:" + name).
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
