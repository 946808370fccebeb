#include "ProbeReaders.h"

#include "readings/MacComponentInfo.h"
#include "readings/linux/Nl80211.h"

#include <QJsonObject>
#include <type_traits>

namespace {

template <typename T>
void put(QJsonObject& o, const char* key, const std::optional<T>& v)
{
    if (!v) return;
    if constexpr (std::is_same_v<T, int64_t>) o[key] = qint64(*v);
    else o[key] = *v;
}

}  // namespace

KESTROVA_PROBE_READER(components, [](const ProbeContext& c) -> QJsonValue {
    MacComponentInfo info;
    MacComponentInfo::PhyModesQuery phyModes;
    if (c.live) phyModes = [](std::optional<uint32_t> wiphy) { return linuxsys::supportedPhyModes(wiphy); };
    MacComponentInfo::loadSystemProfiler(info, c.fs, phyModes);
    MacComponentInfo::loadNVMeCharacteristics(info, c.fs);
    MacComponentInfo::loadSmartBattery(info, c.fs);
    QJsonObject o;
    put(o, "gpuCores", info.gpuCores);
    put(o, "firmware", info.firmware);
    put(o, "memorySize", info.memorySize);
    put(o, "memoryType", info.memoryType);
    put(o, "memoryVendor", info.memoryVendor);
    put(o, "flashVendor", info.flashVendor);
    put(o, "flashCellType", info.flashCellType);
    put(o, "trimSupported", info.trimSupported);
    put(o, "displayType", info.displayType);
    put(o, "displayPixels", info.displayPixels);
    put(o, "refreshRate", info.refreshRate);
    put(o, "batteryCellVendor", info.batteryCellVendor);
    put(o, "batteryGaugeChip", info.batteryGaugeChip);
    put(o, "designCapacity", info.designCapacity);
    put(o, "currentCapacity", info.currentCapacity);
    put(o, "designCycleCount", info.designCycleCount);
    put(o, "adapterName", info.adapterName);
    put(o, "adapterWatts", info.adapterWatts);
    put(o, "wifiChip", info.wifiChip);
    put(o, "wifiStandard", info.wifiStandard);
    put(o, "bluetoothChip", info.bluetoothChip);
    put(o, "camera", info.camera);
    put(o, "thunderboltPorts", info.thunderboltPorts);
    put(o, "thunderboltSpeed", info.thunderboltSpeed);
    put(o, "modelNumber", info.modelNumber);
    put(o, "activationLockEnabled", info.activationLockEnabled);
    return o;
});
