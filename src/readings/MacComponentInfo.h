#pragma once

#include "platform/SysFs.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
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

    // The three loaders. Each writes only its own fields and reads files, so they run off the UI thread.
    // The hardware report's fields, from the machine's profile. `phyModes` asks the kernel for the
    // Wi-Fi radio's modes (given its index when known); left empty, only files are read.
    using PhyModesQuery = std::function<std::optional<QString>(std::optional<uint32_t> wiphy)>;
    static void loadSystemProfiler(MacComponentInfo& info, const platform::SysFs& fs, const PhyModesQuery& phyModes = {});
    // `flashVendor` and `flashCellType`, from the SSD controller.
    static void loadNVMeCharacteristics(MacComponentInfo& info, const platform::SysFs& fs);
    // The battery and adapter fields, from the machine's power supplies.
    static void loadSmartBattery(MacComponentInfo& info, const platform::SysFs& fs);

    // The same from their sources: the profile as JSON (ignored unless it is an object), the
    // controller's characteristics and the smart-battery service's properties.
    static void applySystemProfiler(MacComponentInfo& info, const QByteArray& report);
    static void applySystemProfiler(MacComponentInfo& info, const QJsonObject& report);
    static void applyControllerCharacteristics(MacComponentInfo& info, const std::optional<QVariantMap>& characteristics);
    static void applySmartBattery(MacComponentInfo& info, const std::optional<QVariantMap>& service);

    bool operator==(const MacComponentInfo&) const = default;
};
