#pragma once

#include "monitor/History.h"
#include "readings/AccessoryBattery.h"
#include "readings/CPUSampler.h"
#include "readings/GPUReading.h"
#include "readings/MacDeviceInfo.h"
#include "readings/MemoryReading.h"
#include "readings/NetworkSampler.h"
#include "readings/PowerReading.h"
#include "ui/kit/SegmentedBar.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

// What the live tab's own cards show, worked out from the monitor's readings without any widget.
namespace ui::live {

enum class LiveCard { cpu, memory, gpu, network, battery, temperature, disk };

struct GridCell {
    LiveCard card;
    int row = 0, column = 0, columnSpan = 1;
    bool operator==(const GridCell&) const = default;
};

// The cards' places: CPU | memory first; with a GPU reading GPU | network, battery | temperature and
// the disk across both columns; without one network | battery, temperature | disk.
std::vector<GridCell> liveGridLayout(bool hasGPU);

// A byte count of memory: "0 KB" for nothing, else steps of 1024.
QString memoryText(uint64_t bytes);

struct Row {
    QString label;
    QString value;
    std::optional<QColor> dot;
    bool operator==(const Row&) const = default;
};

struct HeaderModel {
    QString title;     // name · chip
    QString subtitle;  // version · cores · memory 内存
    bool operator==(const HeaderModel&) const = default;
};
HeaderModel headerModel(const MacDeviceInfo& device);

struct CpuCardModel {
    bool hasReading = false;
    QString value, caption;
    std::vector<double> perCore;
    std::vector<Row> rows;
    bool operator==(const CpuCardModel&) const = default;
};
CpuCardModel cpuCardModel(const std::optional<CPUReading>& cpu, const History& cpuHistory, const MacPressureReading& pressure);

struct MemoryCardModel {
    bool hasReading = false;
    QString value, caption;
    std::vector<SegmentedBar::Segment> bar;
    std::vector<Row> rows;
    bool operator==(const MemoryCardModel&) const = default;
};
// The memory-pressure dot: the system orange below 10 % free, yellow below 25 %, green otherwise.
QColor pressureColor(std::optional<int64_t> memoryFreePercent);
MemoryCardModel memoryCardModel(const std::optional<MemoryReading>& memory, const MacPressureReading& pressure);

struct GpuCardModel {
    QString value, caption;
    std::vector<Row> rows;
    bool operator==(const GpuCardModel&) const = default;
};
GpuCardModel gpuCardModel(const GPUReading& gpu, const History& gpuHistory, const GPUInfo& info);

struct NetworkCardModel {
    QString title;
    double down = 0, up = 0;
    std::optional<Row> total;
    bool operator==(const NetworkCardModel&) const = default;
};
NetworkCardModel networkCardModel(const std::optional<NetworkReading>& network, const QString& connection);

struct PowerSectionModel {
    std::optional<QString> systemLoad;  // "%.1f W"; with it the title row and the chart show
    std::vector<Row> rows;
    bool operator==(const PowerSectionModel&) const = default;
};
PowerSectionModel powerSectionModel(const MacPowerReading& power);

struct AccessoryRowModel {
    QString name, symbol, levelText;
    bool low = false;  // drawn red
    bool operator==(const AccessoryRowModel&) const = default;
};

struct BatteryCardModel {
    QString symbol;
    bool hasBattery = false;
    QString value, caption;
    std::vector<SegmentedBar::Segment> bar;
    std::vector<Row> rows;
    std::optional<PowerSectionModel> power;
    bool showsLowPowerTag = false;
    std::vector<AccessoryRowModel> accessories;
    bool operator==(const BatteryCardModel&) const = default;
};
QString batteryStateText(const MacBatteryReading& battery);
QString accessorySymbol(AccessoryBattery::Kind kind);
BatteryCardModel batteryCardModel(const std::optional<MacBatteryReading>& battery, const std::optional<MacPowerReading>& power,
                                  bool isLowPowerMode, const std::vector<AccessoryBattery>& accessories);

}  // namespace ui::live
