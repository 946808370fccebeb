#pragma once

#include <QString>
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

    bool operator==(const AccessoryBattery&) const = default;
};
