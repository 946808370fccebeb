#pragma once

#include "platform/SysFs.h"
#include "readings/MacComponentInfo.h"

#include <QJsonObject>
#include <QVariantMap>
#include <optional>

namespace linuxsys {

// The machine's hardware report, built in-process from DMI, udev's DMI memory data, memory blocks,
// DRM connectors and EDID, block queues, network devices, Thunderbolt domains and video devices.
// Members follow the profiler's JSON report ("SPHardwareDataType", "SPMemoryDataType",
// "SPDisplaysDataType", "SPNVMeDataType", "SPAirPortDataType", "SPThunderboltDataType",
// "SPCameraDataType", each an array of objects); a section without a source is missing.
// `phyModes` is asked for the Wi-Fi radio's supported modes ("802.11 a/b/g/n/ac/ax"), given the radio's
// index when sysfs states it; without it the modes stay out.
using PhyModesQuery = MacComponentInfo::PhyModesQuery;
QJsonObject buildSystemProfile(const platform::SysFs& fs, const PhyModesQuery& phyModes = {});

// The first NVMe controller's maker as {"vendor-name": ...} when its PCI vendor also makes the
// flash; absent otherwise.
std::optional<QVariantMap> nvmeControllerCharacteristics(const platform::SysFs& fs);

}  // namespace linuxsys
