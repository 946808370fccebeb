#pragma once

#include "monitor/Formatters.h"
#include "readings/AccessoryBattery.h"
#include "readings/CPUSampler.h"
#include "readings/GPUReading.h"
#include "readings/MacDeviceInfo.h"
#include "readings/MemoryReading.h"
#include "readings/NetworkSampler.h"
#include "readings/PowerReading.h"
#include "readings/ProcessSampler.h"
#include "readings/StorageReading.h"
#include "ui/cards/ProcessRankingModel.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

// What the tray panel shows, worked out from the monitor's readings without any widget.
namespace ui::panel {

// The header: chip and system version on the left, the thermal dot and word on the right.
struct HeaderModel {
    QString chip;
    QString systemVersion;
    QColor thermalDot;
    QString thermalWord;
    bool operator==(const HeaderModel&) const = default;
};
HeaderModel headerModel(const MacDeviceInfo& device, int thermalState);

// A titled meter: the load as a fraction, absent without a reading.
struct PanelMeter {
    QString title;
    std::optional<double> value;
    QColor tint;
    std::optional<QString> detail;

    // "23%", or "--" without a value.
    QString valueText() const;
    bool operator==(const PanelMeter&) const = default;
};
PanelMeter cpuMeter(const std::optional<CPUReading>& cpu);
PanelMeter memoryMeter(const std::optional<MemoryReading>& memory, const MacPressureReading& pressure);
// Only while the GPU reports its load.
std::optional<PanelMeter> gpuMeter(const std::optional<GPUReading>& gpu);

// "9.6 GB / 32 GB · 压力正常"; none without a reading.
std::optional<QString> memoryDetail(const std::optional<MemoryReading>& memory, const MacPressureReading& pressure);

// Download and upload in bytes per second, 0 without a reading.
struct SpeedsModel {
    double down = 0, up = 0;
    bool operator==(const SpeedsModel&) const = default;
};
SpeedsModel speedsModel(const std::optional<NetworkReading>& network);

// One line of symbol, title and value; no tint means the primary text colour.
struct PanelRow {
    QString symbol;
    QString title;
    QString value;
    std::optional<QColor> valueTint;
    bool operator==(const PanelRow&) const = default;
};

// The rows between the speeds and the temperature line: battery, power, one per accessory, storage
// and the network, each optional row only while its reading exists.
std::vector<PanelRow> panelRows(const std::optional<MacBatteryReading>& battery, const std::optional<MacPowerReading>& power,
                                const std::vector<AccessoryBattery>& accessories,
                                const std::optional<StorageReading>& storage, const QString& connection);

// The three applications using the most CPU, their bars measured against the busiest of them (at
// least one core). Empty when the ranking is.
std::vector<cards::ProcessRowModel> topApps(const std::vector<ProcessUsage>& topByCPU);

// The row of buttons comes in a form with words and one with symbols only; the first that fits wins.
enum class ButtonForm { text, icon };
ButtonForm buttonForm(int textFormWidth, int availableWidth);

enum class PanelAction { openDashboard, openHistory, openHealthCheck, alertSettings, quit };

struct PanelControl {
    PanelAction action;
    QString text;    // empty: the symbol alone
    QString symbol;  // empty: the text alone
    QString tooltip;
    bool operator==(const PanelControl&) const = default;
};
// The five controls in order; a flexible space stands between the third and the fourth.
std::vector<PanelControl> panelControls(ButtonForm form);

// Where the panel goes: centred under the item it drops from (a zero-size rectangle for a point),
// above it when there is more room there, and always inside the screen's available area.
QRect panelGeometry(QSize panel, QRect anchor, QRect available);

}  // namespace ui::panel
