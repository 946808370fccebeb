/*
 * Pure functions turn sensor readings into display models: colour bands for temperatures and
 * thermal states, text for degrees and fans, and the models of the temperature card and the
 * panel's temperature row.
 */
#include "ui/live/TemperatureModel.h"

#include "monitor/Formatters.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "ui/Theme.h"

#include <algorithm>

namespace ui::live {

QColor temperatureColor(double t)
{
    // Bands are half-open: 59.9 is green, 60 yellow, 94.9 orange and 95 red.
    if (t < 60) return color(Palette::green);
    if (t < 80) return color(Palette::yellow);
    if (t < 95) return colors::systemOrange;
    return colors::systemRed;
}

QColor thermalStateColor(int state)
{
    switch (state) {
    case 1: return color(Palette::yellow);
    case 2: return colors::systemOrange;
    case 3: return colors::systemRed;
    default: return color(Palette::green);
    }
}

QString temperatureText(double celsius) { return platform::formatFixed(celsius, 0) + QStringLiteral("°C"); }

FanRowModel fanRowModel(const FanReading& fan)
{
    FanRowModel m;
    // Fan ids count from zero, so fan 0 is labelled 风扇 1.
    m.label = L("风扇 ") + QString::number(fan.id + 1);
    // Speeds below 1 rpm read as stopped rather than as 0.
    m.value = fan.rpm < 1 ? L("停转（静音）") : platform::formatFixed(fan.rpm, 0) + L(" 转/分");
    // Computed only when the range is positive, avoiding a zero divisor. With minimum 1000,
    // maximum 5000 and 2000 rpm the fraction is 0.25, and a speed under the minimum clamps to 0.
    if (fan.maximum > fan.minimum) m.fraction = std::clamp((fan.rpm - fan.minimum) / (fan.maximum - fan.minimum), 0.0, 1.0);
    return m;
}

namespace {

std::optional<Row> temperatureRow(const QString& label, const std::optional<TemperatureGroup>& group)
{
    if (!group) return std::nullopt;
    return Row{label, temperatureText(group->average) + L("（最高 ") + temperatureText(group->maximum) + L("）"),
               temperatureColor(group->maximum)};
}

}  // namespace

TemperatureCardModel temperatureCardModel(const std::optional<SensorReading>& sensors, int thermalState)
{
    TemperatureCardModel m;
    // Without a CPU group the card takes the thermal state's colour; the thermal row below is
    // filled even when there is no reading at all.
    m.tint = sensors && sensors->cpu ? temperatureColor(sensors->cpu->maximum) : thermalStateColor(thermalState);
    m.thermal = {L("系统发热状态"), thermalStateLabel(thermalState), thermalStateColor(thermalState)};
    if (!sensors) return m;
    m.hasSensors = true;
    if (sensors->cpu) {
        m.cpuValue = temperatureText(sensors->cpu->average);
        m.cpuCaption = L("CPU 平均 · 最高 ") + temperatureText(sensors->cpu->maximum);
        m.chartTint = temperatureColor(sensors->cpu->maximum);
    }
    for (const auto& row : {temperatureRow(L("GPU"), sensors->gpu), temperatureRow(L("固态硬盘"), sensors->ssd),
                            temperatureRow(L("电池"), sensors->battery)})
        if (row) m.rows.push_back(*row);
    // No fans yields a text row instead of fan bars.
    if (sensors->fans.empty()) m.rows.push_back({L("风扇"), L("无风扇（被动散热）"), std::nullopt});
    for (const FanReading& fan : sensors->fans) m.fans.push_back(fanRowModel(fan));
    return m;
}

MenuBarTemperatureRowModel menuBarTemperatureRowModel(const SensorReading& sensors)
{
    MenuBarTemperatureRowModel m;
    if (sensors.cpu) {
        m.cpuText = L("CPU ") + temperatureText(sensors.cpu->average);
        m.cpuColor = temperatureColor(sensors.cpu->maximum);
    }
    if (!sensors.fans.empty()) {
        // Only the first fan is shown in the panel row.
        const double rpm = sensors.fans.front().rpm;
        m.fanText = rpm < 1 ? L("· 风扇停转") : L("· 风扇 ") + platform::formatFixed(rpm, 0) + L(" 转");
    }
    return m;
}

}  // namespace ui::live
