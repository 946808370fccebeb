#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <cstdint>
#include <optional>

// The machine's fixed identity, read once per run.
struct MacDeviceInfo {
    QString modelIdentifier;                 // "Linux" when unknown
    std::optional<QString> productName;      // marketing name; absent when not found or empty
    QString chip;                            // "未知芯片" when unknown
    std::optional<int64_t> performanceCores;
    std::optional<int64_t> efficiencyCores;
    int64_t totalCores = 0;
    uint64_t physicalMemory = 0;             // bytes
    QString systemVersion;

    // "8 性能核 + 4 能效核", or "12 核" when either count is missing or there are no efficiency cores.
    QString coreSummary() const;

    // The facts of this machine, read once on first use; safe to call from several threads.
    static const MacDeviceInfo& current();
    // Reads the facts now; never fails, each field falls back on its own.
    static MacDeviceInfo read(const platform::SysFs& fs);
    // The marketing name from the firmware tables; absent when not found, empty or a placeholder.
    static std::optional<QString> readProductName(const platform::SysFs& fs);

    bool operator==(const MacDeviceInfo&) const = default;
};
