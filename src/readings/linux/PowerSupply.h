#pragma once

#include "platform/SysFs.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxsys {

// An entry of /sys/class/power_supply with what tells it apart: its type and scope. Nothing else is
// read: a peripheral's other attributes are asked of the device itself (over Bluetooth, seconds).
struct SupplyEntry {
    std::string name;
    std::string folder;  // its sysfs folder
    std::string type;    // "Battery", "Mains", "USB", ...
    std::string scope;   // "Device" for peripherals such as mice and headsets; often missing

    bool isPeripheral() const { return scope == "Device"; }
};

// Every supply, in name order.
std::vector<SupplyEntry> listPowerSupplies(const platform::SysFs& fs);

// One entry of /sys/class/power_supply in the kernel's units: µV, µA, µW, µWh, µAh and seconds.
// Every attribute is optional; drivers expose different subsets.
struct PowerSupply {
    QString name;
    QString type;    // "Battery", "Mains", "USB", ...
    QString scope;   // "Device" for peripherals such as mice and headsets; often missing
    QString status;  // "Charging", "Discharging", "Full", "Not charging", "Unknown"
    std::optional<int64_t> present, online, capacity;
    std::optional<int64_t> energyNow, energyFull, energyFullDesign;
    std::optional<int64_t> chargeNow, chargeFull, chargeFullDesign;
    std::optional<int64_t> powerNow, currentNow, voltageNow, voltageMinDesign;
    std::optional<int64_t> voltageMax, currentMax;
    std::optional<int64_t> timeToEmpty, timeToFull, cycleCount;
    std::optional<QString> manufacturer, modelName;

    bool isPeripheral() const { return scope == QLatin1String("Device"); }
    // A battery of the machine itself that is in its bay.
    bool isInternalBattery() const;
    // A mains or USB (Type-C, PD) input of the machine.
    bool isAdapter() const;
};

// Every supply, in name order.
std::vector<PowerSupply> readPowerSupplies(const platform::SysFs& fs);

// The supplies with the machine's internal batteries read as the one battery the desktop shows (the
// first in place of all): energies (or charges) and rates summed, charging when any charges, level and
// times from the sums. One battery or none: the list as it is.
std::vector<PowerSupply> combineInternalBatteries(const std::vector<PowerSupply>& supplies);

// The machine's supplies in the shape of a smart-battery service: "ExternalConnected", "Voltage"
// (mV), "InstantAmperage" (mA, negative while discharging), "BatteryPower" (mW, signed likewise;
// only for batteries that report power instead of current), "CycleCount", "DesignCapacity" and
// "AppleRawMaxCapacity" (mAh), "AdapterDetails" ({"Watts", "Name"}, only while external power is
// connected), "DeviceName" (a gauge chip's name) and "Manufacturer". Absent without an internal
// battery.
std::optional<QVariantMap> smartBatteryProperties(const std::vector<PowerSupply>& supplies);

// One power-source description for the internal batteries read as one, with "Type" ("InternalBattery"), "Current
// Capacity", "Max Capacity", "Is Charging", "Power Source State" ("AC Power" or "Battery Power"),
// "Time to Full Charge" and "Time to Empty" (minutes, −1 when unknown).
QVariantList powerSourceDescriptions(const std::vector<PowerSupply>& supplies);

}  // namespace linuxsys
