#pragma once

#include "platform/SysFs.h"

#include <QJsonObject>
#include <QVariantMap>
#include <optional>

namespace linuxsys {

// The machine's hardware report, built in-process from DMI, udev's DMI memory data, memory blocks,
// DRM connectors and EDID, block queues, network devices, Thunderbolt domains and video devices.
// Members follow the profiler's JSON report ("SPHardwareDataType", "SPMemoryDataType",
// "SPDisplaysDataType", "SPNVMeDataType", "SPAirPortDataType", "SPThunderboltDataType",
// "SPCameraDataType", each an array of objects); a section without a source is missing.
QJsonObject buildSystemProfile(const platform::SysFs& fs);

// The first NVMe controller's maker as {"vendor-name": ...} when its PCI vendor also makes the
// flash; absent otherwise.
std::optional<QVariantMap> nvmeControllerCharacteristics(const platform::SysFs& fs);

}  // namespace linuxsys
