#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <optional>
#include <vector>

namespace linuxsys::inventory {

// Names of the cameras: video4linux nodes that capture (by udev's record of the node, else the
// device's first node), on real hardware (no loopback devices) and not an image processor's raw
// inputs. Each named after its USB product where it has one, else the node's name.
std::vector<QString> cameraNames(const platform::SysFs& fs);

// The first Bluetooth adapter's chip as udev's hardware database names it, else its USB product.
std::optional<QString> bluetoothChipset(const platform::SysFs& fs);

}  // namespace linuxsys::inventory
