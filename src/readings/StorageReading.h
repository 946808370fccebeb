#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

// Capacity of the volume that holds the home folder, in bytes. `available` counts what the system
// could purge as well and never exceeds `total`; `purgeable` is that purgeable part, absent when the
// plain free space is not reported.
struct StorageReading {
    int64_t total = 0;
    int64_t available = 0;
    std::optional<int64_t> purgeable;

    bool operator==(const StorageReading&) const = default;
};

// Share of the volume that is free, 0…1; 1 for a volume without a positive size.
inline double storageFreeFraction(const StorageReading& s)
{
    return s.total <= 0 ? 1.0 : 1.0 - double(std::max<int64_t>(0, s.total - s.available)) / double(s.total);
}
