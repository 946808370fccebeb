#pragma once

#include "platform/SysFs.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A Bluetooth or HID accessory with one or more batteries, identified by its name.
struct AccessoryBattery {
    enum class Kind { headphones, keyboard, mouse, trackpad, other };

    // One battery: unlabelled for the only or main one, else "左", "右" or "盒". The level is a
    // whole percent ÷ 100.
    struct Part {
        std::optional<QString> label;
        double level = 0;

        bool operator==(const Part&) const = default;
    };

    QString name;
    Kind kind = Kind::other;
    std::vector<Part> parts;  // in source order

    // The smallest part level; 1 without parts.
    double lowestLevel() const;
    // Each part as a whole percent, labelled parts prefixed with their label: "左 80% · 右 75% · 盒 100%".
    QString levelText() const;

    // Names are equal when canonically equivalent (composed and decomposed accents alike).
    bool operator==(const AccessoryBattery& other) const;

    // The Bluetooth source: connected devices as the Bluetooth report's JSON bytes.
    using BluetoothReport = std::function<QByteArray()>;

    // Peripheral batteries first, then Bluetooth devices whose names are not listed yet, sorted by
    // name as a file browser does. Blocks for at most a few seconds on the system bus; not for the
    // UI thread.
    static std::vector<AccessoryBattery> readAll(const platform::SysFs& fs,
                                                 const BluetoothReport& bluetooth);
    // Batteries the kernel under `fs` reports for peripherals, one part each.
    static std::vector<AccessoryBattery> readPowerSupplies(const platform::SysFs& fs);
    // BlueZ's connected devices with a battery, as the report's JSON.
    static QByteArray systemBluetoothReport();
    // Records of the Bluetooth report; anything unexpected gives fewer records, never an error.
    static std::vector<AccessoryBattery> parseSystemProfiler(const QByteArray& json);
    // The part under `key` of one device of the report, when it holds a usable percent text.
    static std::optional<Part> batteryPart(const QString& key, const std::optional<QString>& label,
                                           const QJsonObject& device);
    static Kind kindFromName(const QString& name);
    // Whether the list holds a record of that name.
    static bool holdsName(const std::vector<AccessoryBattery>& list, const QString& name);
    // `first` followed by the records of `more` whose names it lacks, sorted by name.
    static std::vector<AccessoryBattery> merged(std::vector<AccessoryBattery> first,
                                                const std::vector<AccessoryBattery>& more);
};
