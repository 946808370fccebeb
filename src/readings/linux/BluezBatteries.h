#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QDBusConnection;

namespace linuxsys::bluez {

// One device object of BlueZ with what the accessory list needs of its Device1 and Battery1.
struct Device {
    QString alias;
    QString name;
    bool connected = false;
    QString icon;                   // freedesktop icon name, "audio-headset", "input-keyboard", ...
    std::optional<int> percentage;  // Battery1; absent when the device has no battery interface

    bool operator==(const Device&) const = default;
};

// The devices BlueZ manages, asked on `bus` with `timeoutMs` as the limit for the reply. A bus
// without BlueZ, an error or a reply of another shape gives an empty list; BlueZ is never started
// for this.
std::vector<Device> managedDevices(const QDBusConnection& bus, int timeoutMs);

// The same from the system bus; empty at once when there is no system bus.
std::vector<Device> systemDevices(int timeoutMs = 3000);

// Connected devices with a battery as the Bluetooth report's JSON:
// {"SPBluetoothDataType": [{"device_connected": [{<name>: {"device_batteryLevelMain": "85%",
//  "device_minorType": "Headset"}}]}]}.
QByteArray bluetoothReport(const std::vector<Device>& devices);

}  // namespace linuxsys::bluez
