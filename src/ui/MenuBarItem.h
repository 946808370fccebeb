#pragma once

#include "readings/CPUSampler.h"
#include "readings/DiskIOSampler.h"
#include "readings/GPUReading.h"
#include "readings/MacSensors.h"
#include "readings/MemoryReading.h"
#include "readings/NetworkSampler.h"
#include "readings/PowerReading.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// One reading the user can put in the menu-bar label. The declaration order is the display order.
struct MenuBarItem {
    enum Case { cpu, memory, gpu, network, temperature, thermal, battery, power, disk };
    Case value = cpu;

    static const std::array<MenuBarItem, 9> allCases;
    // The stored comma-separated text → the known items, each once, in declaration order.
    static std::vector<MenuBarItem> parse(const QString& stored);

    QString rawValue() const;
    QString title() const;
    QString symbol() const;

    bool operator==(const MenuBarItem&) const = default;
};

inline constexpr const char* kMenuBarItemsKey = "menubar.items";
inline constexpr const char* kMenuBarShowIconsKey = "menubar.showIcons";
inline constexpr const char* kMenuBarItemsDefault = "cpu,memory,temperature";

// The readings the label shows, as the monitor holds them.
struct MenuBarReadings {
    std::optional<CPUReading> cpu;
    std::optional<MemoryReading> memory;
    std::optional<GPUReading> gpu;
    std::optional<NetworkReading> network;
    std::optional<SensorReading> sensors;
    int thermalState = 0;
    std::optional<MacBatteryReading> battery;
    std::optional<MacPowerReading> power;
    std::optional<DiskIOReading> diskIO;
};

// One run of the label line: a symbol image or a text.
struct LabelRun {
    QString symbol;  // set for an image run
    QString text;    // set for a text run
    bool operator==(const LabelRun&) const = default;
};

// What stands between two items of the line; no item's own text holds it.
inline const QString kMenuBarItemSeparator = QStringLiteral("  ");

// Texts narrower than three characters get figure spaces in front, so the label keeps its width.
QString pad3(const QString& text);
// The compact rate of the network and disk items: "0K", "512K", "1.5M", "12M".
QString menuBarRateText(double bytesPerSecond);
// One item's reading as the label shows it ("--" forms when the reading is absent).
QString menuBarValueText(MenuBarItem item, const MenuBarReadings& readings);
// The whole label line as runs.
std::vector<LabelRun> menuBarLabelRuns(const std::vector<MenuBarItem>& items, bool showIcons,
                                       const MenuBarReadings& readings);
// The line with every item at its widest text ("100%", "↓1024K ↑1024K"): the width a host reserves so
// the label never jumps.
std::vector<LabelRun> menuBarLabelGuideRuns(const std::vector<MenuBarItem>& items, bool showIcons);
// The line's text alone, for hosts that show text only (tooltip, the indicator label): the figure-space
// padding and the separators stay; a symbol goes with the thin space that follows it.
QString menuBarLabelPlainText(const std::vector<LabelRun>& runs);
