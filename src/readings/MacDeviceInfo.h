#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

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
    static MacDeviceInfo read(const platform::SysFs& fs = platform::SysFs::system());
    // The marketing name from the firmware tables; absent when not found, empty or a placeholder.
    static std::optional<QString> readProductName(const platform::SysFs& fs = platform::SysFs::system());

    bool operator==(const MacDeviceInfo&) const = default;
};

// A kernel value file (as /proc/sys or /sys offer): the whole decimal integer it holds, or nothing.
std::optional<int64_t> sysctlInteger(const platform::SysFs& fs, std::string_view kernelPath);
// A kernel value file's text before its first NUL, decoded as UTF-8 with invalid sequences replaced;
// nothing when the file is missing or empty.
std::optional<QString> sysctlString(const platform::SysFs& fs, std::string_view kernelPath);
