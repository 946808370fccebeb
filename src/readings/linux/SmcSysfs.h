#pragma once

#include "platform/SysFs.h"
#include "readings/smc/Smc.h"

#include <memory>

// The machine's sensors presented as a controller key table. Temperatures are "flt " values in °C
// under the key classes the sensor reader groups ("Tp" processor, "Tg" graphics, "TH" drives, "TB"
// battery); fans are "F<i>Ac", "F<i>Mn", "F<i>Mx" (rpm) with "FNum"; "#KEY" counts the keys. Values
// are read from sysfs at every read; a device in runtime suspend is not woken, its keys fail instead.

namespace linuxsys {

// The applesmc driver's keys where the driver is present, else keys made from hwmon; nothing when
// the machine has neither.
std::unique_ptr<smc::Backend> openSysfs(const platform::SysFs& fs);

// The applesmc driver's labelled temperatures and its fans; nothing without the driver or keys.
std::unique_ptr<smc::Backend> openAppleSmc(const platform::SysFs& fs);

// Processor, graphics and drive sensors of hwmon, the battery's temperature and every hwmon fan;
// nothing when there is none.
std::unique_ptr<smc::Backend> openHwmon(const platform::SysFs& fs);

}  // namespace linuxsys
