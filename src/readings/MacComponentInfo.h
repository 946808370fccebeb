#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The hardware inventory, filled once per run. Every field has one source; a field whose source is
// missing, of the wrong type or empty stays absent.
struct MacComponentInfo {
    std::optional<int64_t> gpuCores;
    std::optional<QString> firmware;
    std::optional<QString> memorySize;
    std::optional<QString> memoryType;
    std::optional<QString> memoryVendor;
    std::optional<QString> flashVendor;
    std::optional<QString> flashCellType;
    std::optional<bool> trimSupported;
    std::optional<QString> displayType;
    std::optional<QString> displayPixels;
    std::optional<int64_t> refreshRate;        // Hz
    std::optional<QString> batteryCellVendor;
    std::optional<QString> batteryGaugeChip;
    std::optional<int64_t> designCapacity;     // mAh
    std::optional<int64_t> currentCapacity;    // mAh
    std::optional<int64_t> designCycleCount;
    std::optional<QString> adapterName;
    std::optional<int64_t> adapterWatts;
    std::optional<QString> wifiChip;
    std::optional<QString> wifiStandard;
    std::optional<QString> bluetoothChip;
    std::optional<QString> camera;
    std::optional<int64_t> thunderboltPorts;
    std::optional<QString> thunderboltSpeed;
    std::optional<QString> modelNumber;
    std::optional<bool> activationLockEnabled;

    bool operator==(const MacComponentInfo&) const = default;
};
