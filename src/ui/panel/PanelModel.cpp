/*
 * Computes, without widgets, what the tray panel displays: the header, the CPU, memory and
 * optional GPU meters, combined network speeds, the info rows, the top three applications, the
 * button row and the panel's screen position. Functions that take optional readings yield an
 * absent value, a meter without value, or no row when a reading is missing, so the panel can show
 * partial data.
 */
#include "ui/panel/PanelModel.h"

#include "platform/ByteCount.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/live/LiveTabModel.h"

#include <algorithm>

namespace ui::panel {

using platform::ByteCountStyle;
using platform::byteCountText;

HeaderModel headerModel(const MacDeviceInfo& device, int thermalState)
{
    HeaderModel m;
    m.chip = device.chip;
    m.systemVersion = device.systemVersion;
    // States 1 to 3 go yellow, orange and red; any other value, including 0 or an out-of-range
    // number, is green.
    switch (thermalState) {
    case 1: m.thermalDot = color(Palette::yellow); break;
    case 2: m.thermalDot = colors::systemOrange; break;
    case 3: m.thermalDot = colors::systemRed; break;
    default: m.thermalDot = color(Palette::green); break;
    }
    m.thermalWord = thermalStateLabel(thermalState);
    return m;
}

QString PanelMeter::valueText() const { return value ? percentText(*value, 0) : QStringLiteral("--"); }

PanelMeter cpuMeter(const std::optional<CPUReading>& cpu)
{
    PanelMeter m{QStringLiteral("CPU"), std::nullopt, color(Palette::green), std::nullopt};
    // Without a reading the meter keeps its title and tint but has no value or detail.
    if (cpu) {
        m.value = cpu->total;
        m.detail = L("用户 ") + percentText(cpu->user, 0) + L(" · 系统 ") + percentText(cpu->system, 0);
    }
    return m;
}

std::optional<QString> memoryDetail(const std::optional<MemoryReading>& memory, const MacPressureReading& pressure)
{
    if (!memory) return std::nullopt;
    return byteCountText(memory->used, ByteCountStyle::Memory) + QStringLiteral(" / ") +
           byteCountText(memory->total, ByteCountStyle::Memory) + L(" · 压力") + pressure.levelLabel();
}

PanelMeter memoryMeter(const std::optional<MemoryReading>& memory, const MacPressureReading& pressure)
{
    PanelMeter m{L("内存"), std::nullopt, color(Palette::purple), std::nullopt};
    if (memory) {
        // A zero total gives 0 instead of dividing by zero; 9.6 GB used of 32 GB gives 0.3.
        m.value = memory->total == 0 ? 0.0 : double(memory->used) / double(memory->total);
        m.detail = memoryDetail(memory, pressure);
    }
    return m;
}

std::optional<PanelMeter> gpuMeter(const std::optional<GPUReading>& gpu)
{
    if (!gpu) return std::nullopt;
    PanelMeter m{QStringLiteral("GPU"), gpu->utilization, color(Palette::pink), std::nullopt};
    // The memory detail appears only when the GPU reports memory in use.
    if (gpu->memoryInUse) m.detail = L("显存占用 ") + byteCountText(*gpu->memoryInUse, ByteCountStyle::Memory);
    return m;
}

SpeedsModel speedsModel(const std::optional<NetworkReading>& network)
{
    if (!network) return {};
    // Wi-Fi and cellular traffic are summed into one down figure and one up figure.
    return {network->wifiDown + network->cellularDown, network->wifiUp + network->cellularUp};
}

std::vector<PanelRow> panelRows(const std::optional<MacBatteryReading>& battery, const std::optional<MacPowerReading>& power,
                                const std::vector<AccessoryBattery>& accessories,
                                const std::optional<StorageReading>& storage, const QString& connection)
{
    std::vector<PanelRow> rows;
    if (battery) {
        // Charging wins over merely plugged in: a charging battery is always plugged in too.
        QString value = percentText(battery->level, 0);
        if (battery->isCharging)
            value += L(" · 充电中");
        else if (battery->isPluggedIn)
            value += L(" · 已接电源");
        rows.push_back({battery->isCharging ? QStringLiteral("battery.100.bolt") : QStringLiteral("battery.75"), L("电池"),
                        value, std::nullopt});
    }
    if (power && power->systemLoad)
        rows.push_back({QStringLiteral("bolt"), L("整机功耗"), platform::formatFixed(*power->systemLoad, 1) + QStringLiteral(" W"),
                        std::nullopt});
    for (const AccessoryBattery& a : accessories) {
        std::optional<QColor> tint;
        // An accessory whose lowest level is under 15 % gets a red value; a level of exactly 0.15
        // keeps the default colour.
        if (a.lowestLevel() < 0.15) tint = colors::systemRed;
        rows.push_back({live::accessorySymbol(a.kind), a.name, a.levelText(), tint});
    }
    if (storage)
        rows.push_back({QStringLiteral("internaldrive"), L("存储"),
                        L("可用 ") + byteCountText(storage->available, ByteCountStyle::File), std::nullopt});
    // The network row is always present and always last, whatever the connection text.
    rows.push_back({QStringLiteral("network"), L("网络"), connection, std::nullopt});
    return rows;
}

std::vector<cards::ProcessRowModel> topApps(const std::vector<ProcessUsage>& topByCPU)
{
    const size_t count = std::min<size_t>(3, topByCPU.size());
    double scale = 1.0;
    // The scale starts at 1.0, so bars for light loads are measured against 1.0. Top CPU values of
    // 2.5, 0.8 and 0.3 scale by 2.5, while 0.4 and 0.2 scale by 1.0.
    for (size_t i = 0; i < count; ++i) scale = std::max(scale, topByCPU[i].cpu);
    std::vector<cards::ProcessRowModel> rows;
    for (size_t i = 0; i < count; ++i) rows.push_back(cards::processRowModel(topByCPU[i], false, scale));
    return rows;
}

ButtonForm buttonForm(int textFormWidth, int availableWidth)
{
    // Equal widths still fit, so the text form wins a tie.
    return textFormWidth > availableWidth ? ButtonForm::icon : ButtonForm::text;
}

std::vector<PanelControl> panelControls(ButtonForm form)
{
    const bool text = form == ButtonForm::text;
    // Only the dashboard and health-check buttons switch between text and symbol; the other three
    // are always symbol-only, and every control keeps its tooltip.
    return {
        {PanelAction::openDashboard, text ? L("打开仪表盘") : QString(),
         text ? QString() : QStringLiteral("gauge.with.dots.needle.67percent"), L("打开仪表盘")},
        {PanelAction::openHistory, QString(), QStringLiteral("chart.xyaxis.line"), L("历史趋势")},
        {PanelAction::openHealthCheck, text ? L("一键体检") : QString(), text ? QString() : QStringLiteral("stethoscope"),
         L("一键体检")},
        {PanelAction::alertSettings, QString(), QStringLiteral("bell.badge"), L("提醒设置")},
        {PanelAction::quit, QString(), QStringLiteral("power"), L("退出霁岩")},
    };
}

QRect panelGeometry(QSize panel, QRect anchor, QRect available)
{
    constexpr int gap = 4;
    const int anchorTop = anchor.y();
    const int anchorBottom = anchor.y() + anchor.height();
    const int roomBelow = available.y() + available.height() - (anchorBottom + gap);
    const int roomAbove = anchorTop - gap - available.y();
    // Below wins when the panel fits there or when there is at least as much room below as above.
    // For example, with available (0, 25, 1440×875), anchor (700, 0, 40×24) and a 320×500 panel,
    // room below is 872, so y = 28 and x = 700 + 20 − 160 = 560, both already inside the area.
    int y = roomBelow >= panel.height() || roomBelow >= roomAbove ? anchorBottom + gap : anchorTop - gap - panel.height();
    int x = anchor.x() + anchor.width() / 2 - panel.width() / 2;
    // Kept inside the area; a panel taller or wider than the area keeps its top-left corner in it.
    x = std::max(available.x(), std::min(x, available.x() + available.width() - panel.width()));
    y = std::max(available.y(), std::min(y, available.y() + available.height() - panel.height()));
    return QRect(QPoint(x, y), panel);
}

}  // namespace ui::panel
