#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/statvfs.h>

// The capacities a volume reports, in bytes; each may be missing.
struct VolumeCapacities {
    std::optional<int64_t> total;
    std::optional<int64_t> available;                   // free for ordinary use right now
    std::optional<int64_t> availableForImportantUsage;  // plus what the system could purge for it
};

// Capacity of the volume that holds the home folder, in bytes. `available` counts what the system
// could purge as well and never exceeds `total`; `purgeable` is that purgeable part, absent when the
// plain free space is not reported.
struct StorageReading {
    int64_t total = 0;
    int64_t available = 0;
    std::optional<int64_t> purgeable;

    // statvfs(2) of a path; nothing when it fails.
    using StatVfs = std::function<std::optional<struct statvfs>(const std::string& path)>;

    // The home folder's volume; nothing when it cannot be asked or reports no size.
    static std::optional<StorageReading> read();
    static std::optional<StorageReading> read(const std::string& path, const StatVfs& statVfs);
    // The reading the capacities give; nothing without a positive total or any available figure.
    static std::optional<StorageReading> fromCapacities(const VolumeCapacities& capacities);

    bool operator==(const StorageReading&) const = default;
};

// Share of the volume that is free, 0…1; 1 for a volume without a positive size.
inline double storageFreeFraction(const StorageReading& s)
{
    return s.total <= 0 ? 1.0 : 1.0 - double(std::max<int64_t>(0, s.total - s.available)) / double(s.total);
}
