#pragma once

#include "readings/MacSensors.h"
#include "ui/live/LiveTabModel.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace ui::live {

// Below 60 °C green, below 80 yellow, below 95 the system orange, else the system red.
QColor temperatureColor(double celsius);
// 1 yellow, 2 the system orange, 3 the system red, anything else green.
QColor thermalStateColor(int state);
// "%.0f°C".
QString temperatureText(double celsius);

struct FanRowModel {
    QString label, value;
    double fraction = 0;  // of the 6-high bar
    bool operator==(const FanRowModel&) const = default;
};
FanRowModel fanRowModel(const FanReading& fan);

struct TemperatureCardModel {
    QColor tint;
    bool hasSensors = false;
    // The CPU's average and caption, with the chart's tint; none without a CPU group.
    std::optional<QString> cpuValue, cpuCaption;
    QColor chartTint;
    std::vector<Row> rows;  // GPU, SSD and battery groups that exist, or the fanless row
    std::vector<FanRowModel> fans;
    Row thermal;
    bool operator==(const TemperatureCardModel&) const = default;
};
TemperatureCardModel temperatureCardModel(const std::optional<SensorReading>& sensors, int thermalState);

struct MenuBarTemperatureRowModel {
    std::optional<QString> cpuText;  // "CPU 55°C"
    QColor cpuColor;
    std::optional<QString> fanText;  // "· 风扇停转" or "· 风扇 1200 转"
    bool operator==(const MenuBarTemperatureRowModel&) const = default;
};
MenuBarTemperatureRowModel menuBarTemperatureRowModel(const SensorReading& sensors);

}  // namespace ui::live
