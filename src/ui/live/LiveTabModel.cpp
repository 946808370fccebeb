/*
 * Works out the live cards' display models from the monitor's readings as plain values: formatted
 * texts, bar segments and rows with optional colour dots. A missing reading gives the default
 * model or an empty part of it. The cards compare these values to decide whether to touch their
 * widgets. The grid layout places the cards according to whether a GPU reading exists.
 */
#include "ui/live/LiveTabModel.h"

#include "monitor/Formatters.h"
#include "platform/ByteCount.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "ui/Theme.h"

#include <cmath>
#include <cstdlib>

namespace ui::live {

std::vector<GridCell> liveGridLayout(bool hasGPU)
{
    // With a GPU, seven cards fill four rows and the disk spans both columns; without one, six
    // cards fill three rows of two.
    if (hasGPU)
        return {{LiveCard::cpu, 0, 0},     {LiveCard::memory, 0, 1},      {LiveCard::gpu, 1, 0},     {LiveCard::network, 1, 1},
                {LiveCard::battery, 2, 0}, {LiveCard::temperature, 2, 1}, {LiveCard::disk, 3, 0, 2}};
    return {{LiveCard::cpu, 0, 0},     {LiveCard::memory, 0, 1},      {LiveCard::network, 1, 0},
            {LiveCard::battery, 1, 1}, {LiveCard::temperature, 2, 0}, {LiveCard::disk, 2, 1}};
}

QString memoryText(uint64_t bytes) { return platform::byteCountText(bytes, platform::ByteCountStyle::Memory); }

namespace {

QString watts(double w) { return platform::formatFixed(w, 1) + QStringLiteral(" W"); }

// Shared by the CPU and GPU captions.
QString peakCaption(const History& h) { return L("最近 60 秒峰值 ") + percentText(h.peak(), 0); }

}  // namespace

HeaderModel headerModel(const MacDeviceInfo& d)
{
    const QString dot = QStringLiteral(" · ");
    // The model identifier stands in when there is no product name.
    return {d.productName.value_or(d.modelIdentifier) + dot + d.chip,
            d.systemVersion + dot + d.coreSummary() + dot + memoryText(d.physicalMemory) + L(" 内存")};
}

CpuCardModel cpuCardModel(const std::optional<CPUReading>& cpu, const History& cpuHistory, const MacPressureReading& pressure)
{
    CpuCardModel m;
    // The default model has hasReading false, so the card shows its placeholder.
    if (!cpu) return m;
    m.hasReading = true;
    m.value = percentText(cpu->total, 0);
    m.caption = peakCaption(cpuHistory);
    m.perCore = cpu->perCore;
    const QColor green = color(Palette::green);
    m.rows.push_back({L("用户"), percentText(cpu->user, 1), green});
    m.rows.push_back({L("系统"), percentText(cpu->system, 1), color(Palette::green, 0.5)});
    // Each load is written with two decimals and joined by slashes, e.g. {1.5, 2, 2.25} gives
    // "1.50 / 2.00 / 2.25".
    if (!pressure.loadAverage.empty()) {
        QStringList loads;
        for (double l : pressure.loadAverage) loads << platform::formatFixed(l, 2);
        m.rows.push_back({L("平均负载（1 / 5 / 15 分钟）"), loads.join(QStringLiteral(" / ")), std::nullopt});
    }
    return m;
}

QColor pressureColor(std::optional<int64_t> p)
{
    // For example, 9 gives orange, 10 to 24 give yellow, and 25 or more gives green; a missing
    // value also gives green.
    if (p && *p < 10) return colors::systemOrange;
    if (p && *p < 25) return color(Palette::yellow);
    return color(Palette::green);
}

MemoryCardModel memoryCardModel(const std::optional<MemoryReading>& memory, const MacPressureReading& pressure)
{
    MemoryCardModel m;
    if (!memory) return m;
    m.hasReading = true;
    const uint64_t t = memory->total, u = memory->used;
    // A figure the counters could not give is shown as not read.
    const auto orDashes = [](std::optional<uint64_t> v) { return v ? memoryText(*v) : QStringLiteral("--"); };
    // A total of zero gives 0 % instead of dividing by zero.
    m.value = percentText(t == 0 ? 0.0 : double(u) / double(t), 0);
    m.caption = L("已用 ") + memoryText(u) + L(" / 共 ") + memoryText(t);
    // The bar divides by 1 when the total is zero, again to keep the divisor non-zero.
    const double d = t == 0 ? 1.0 : double(t);
    // Used memory comes first, then the cache in a lighter purple; a missing cache figure adds a
    // segment of zero width.
    m.bar = {{double(u) / d, color(Palette::purple)}, {double(memory->cached.value_or(0)) / d, color(Palette::purple, 0.4)}};
    m.rows.push_back({L("内存压力"), pressure.levelLabel(), pressureColor(pressure.memoryFreePercent)});
    m.rows.push_back({L("缓存（可回收）"), orDashes(memory->cached), std::nullopt});
    m.rows.push_back({L("其中压缩"), orDashes(memory->compressed), std::nullopt});
    // A swap total of zero shows the not-used text instead of "used / total".
    m.rows.push_back({L("交换区"),
                      pressure.swapTotal != 0 ? memoryText(pressure.swapUsed) + QStringLiteral(" / ") + memoryText(pressure.swapTotal)
                                              : L("未使用"),
                      std::nullopt});
    return m;
}

GpuCardModel gpuCardModel(const GPUReading& gpu, const History& gpuHistory, const GPUInfo& info)
{
    GpuCardModel m;
    // The caller only passes a present reading, so this model has no hasReading flag.
    m.value = percentText(gpu.utilization, 0);
    m.caption = peakCaption(gpuHistory);
    // Each optional figure adds its row only when the sampler reported it.
    if (gpu.renderer) m.rows.push_back({L("渲染"), percentText(*gpu.renderer, 0), color(Palette::pink)});
    if (gpu.tiler) m.rows.push_back({L("几何处理"), percentText(*gpu.tiler, 0), color(Palette::pink, 0.5)});
    if (gpu.memoryInUse) m.rows.push_back({L("显存占用（共用内存）"), memoryText(*gpu.memoryInUse), std::nullopt});
    if (info.coreCount) m.rows.push_back({L("GPU 核心"), QString::number(*info.coreCount) + L(" 核"), std::nullopt});
    return m;
}

NetworkCardModel networkCardModel(const std::optional<NetworkReading>& n, const QString& connection)
{
    NetworkCardModel m;
    // The title is set before the reading check, so the connection name shows even without a
    // reading.
    m.title = L("网络 · ") + connection;
    if (!n) return m;
    // The speeds add Wi-Fi and cellular, while the total row uses only the Wi-Fi total.
    m.down = n->wifiDown + n->cellularDown;
    m.up = n->wifiUp + n->cellularUp;
    m.total = Row{L("霁岩启动以来（Wi‑Fi / 有线）"), memoryText(n->wifiTotal), std::nullopt};
    return m;
}

PowerSectionModel powerSectionModel(const MacPowerReading& p)
{
    PowerSectionModel m;
    if (p.systemLoad) m.systemLoad = watts(*p.systemLoad);
    if (p.adapterInput) {
        QString value = watts(*p.adapterInput);
        // The charger rating is added only when known, e.g. 30.2 W input with 96 gives "30.2 W（96W
        // 充电器）".
        if (p.adapterWatts) value += QStringLiteral("（") + QString::number(*p.adapterWatts) + L("W 充电器）");
        m.rows.push_back({L("电源输入"), value, std::nullopt});
    }
    // Flows under 0.1 W either way are dropped. Positive means charging, and the absolute value is
    // shown, so -12.34 appears as discharge at "12.3 W".
    if (p.battery && std::abs(*p.battery) >= 0.1)
        m.rows.push_back({*p.battery > 0 ? L("电池充电") : L("电池放电"), watts(std::abs(*p.battery)), std::nullopt});
    return m;
}

QString batteryStateText(const MacBatteryReading& b)
{
    // Charging is checked first, so a Mac that is both plugged in and charging shows the charging
    // text.
    if (b.isCharging) return L("正在充电");
    if (b.isPluggedIn) return L("已接电源");
    return L("使用电池");
}

QString accessorySymbol(AccessoryBattery::Kind kind)
{
    switch (kind) {
    case AccessoryBattery::Kind::headphones: return QStringLiteral("airpods");
    case AccessoryBattery::Kind::keyboard: return QStringLiteral("keyboard");
    case AccessoryBattery::Kind::mouse: return QStringLiteral("magicmouse");
    case AccessoryBattery::Kind::trackpad: return QStringLiteral("rectangle.and.hand.point.up.left");
    case AccessoryBattery::Kind::other: break;
    }
    // The other kind falls through to this generic symbol.
    return QStringLiteral("dot.radiowaves.left.and.right");
}

BatteryCardModel batteryCardModel(const std::optional<MacBatteryReading>& battery, const std::optional<MacPowerReading>& power,
                                  bool isLowPowerMode, const std::vector<AccessoryBattery>& accessories)
{
    BatteryCardModel m;
    // The symbol is set even with no battery, and then it is the non-charging one.
    m.symbol = battery && battery->isCharging ? QStringLiteral("battery.100.bolt") : QStringLiteral("battery.75");
    if (battery) {
        const MacBatteryReading& b = *battery;
        m.hasBattery = true;
        m.value = percentText(b.level, 0);
        m.caption = batteryStateText(b);
        // The level is a fraction: 0.19 draws the bar red, while 0.2 draws it green.
        m.bar = {{b.level, b.level < 0.2 ? colors::systemRed : color(Palette::green)}};
        if (b.minutesRemaining) {
            // Integer division and remainder as C does them; a negative count is shown as it comes.
            const long long minutes = *b.minutesRemaining;
            m.rows.push_back({b.isCharging ? L("充满还需") : L("剩余可用"),
                              QString::number(minutes / 60) + L(" 小时 ") + QString::number(minutes % 60) + L(" 分"), std::nullopt});
        }
        if (b.health) m.rows.push_back({L("电池健康度"), percentText(*b.health, 0), std::nullopt});
        if (b.cycleCount) m.rows.push_back({L("循环次数"), QString::number(*b.cycleCount) + L(" 次"), std::nullopt});
        // The power section is computed only when a battery exists; otherwise `power` stays empty.
        if (power) m.power = powerSectionModel(*power);
        m.showsLowPowerTag = isLowPowerMode;
    }
    for (const AccessoryBattery& a : accessories)
        m.accessories.push_back({a.name, accessorySymbol(a.kind), a.levelText(), a.lowestLevel() < 0.15});
    return m;
}

}  // namespace ui::live
