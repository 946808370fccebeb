#include "ui/MenuBarItem.h"

#include "monitor/Formatters.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <QStringList>
#include <cmath>

const std::array<MenuBarItem, 9> MenuBarItem::allCases = {
    MenuBarItem{cpu}, MenuBarItem{memory}, MenuBarItem{gpu}, MenuBarItem{network}, MenuBarItem{temperature},
    MenuBarItem{thermal}, MenuBarItem{battery}, MenuBarItem{power}, MenuBarItem{disk},
};

std::vector<MenuBarItem> MenuBarItem::parse(const QString& stored)
{
    const QStringList pieces = stored.split(u',', Qt::SkipEmptyParts);
    std::vector<MenuBarItem> items;
    for (const MenuBarItem& item : allCases)
        if (pieces.contains(item.rawValue())) items.push_back(item);
    return items;
}

QString MenuBarItem::rawValue() const
{
    switch (value) {
    case cpu: return QStringLiteral("cpu");
    case memory: return QStringLiteral("memory");
    case gpu: return QStringLiteral("gpu");
    case network: return QStringLiteral("network");
    case temperature: return QStringLiteral("temperature");
    case thermal: return QStringLiteral("thermal");
    case battery: return QStringLiteral("battery");
    case power: return QStringLiteral("power");
    case disk: return QStringLiteral("disk");
    }
    return {};
}

QString MenuBarItem::title() const
{
    switch (value) {
    case cpu: return L("CPU 占用");
    case memory: return L("内存占用");
    case gpu: return L("GPU 占用");
    case network: return L("网速（下载 / 上传）");
    case temperature: return L("CPU 温度");
    case thermal: return L("发热状态");
    case battery: return L("电量");
    case power: return L("整机功耗");
    case disk: return L("硬盘读写");
    }
    return {};
}

QString MenuBarItem::symbol() const
{
    switch (value) {
    case cpu: return QStringLiteral("cpu");
    case memory: return QStringLiteral("memorychip");
    case gpu: return QStringLiteral("cube.transparent");
    case network: return QStringLiteral("arrow.up.arrow.down");
    case temperature:
    case thermal: return QStringLiteral("thermometer.medium");
    case battery: return QStringLiteral("battery.75");
    case power: return QStringLiteral("bolt");
    case disk: return QStringLiteral("internaldrive");
    }
    return {};
}

QString pad3(const QString& text)
{
    if (text.size() >= 3) return text;
    return QString(3 - text.size(), QChar(0x2007)) + text;
}

QString menuBarRateText(double x)
{
    constexpr double K = 1024, M = 1048576;
    QString text;
    if (x < K) text = QStringLiteral("0K");
    else if (x < M) text = platform::formatFixed(x / K, 0) + u'K';
    else if (x < 10 * M) text = platform::formatFixed(x / M, 1) + u'M';
    else text = platform::formatFixed(x / M, 0) + u'M';
    return pad3(text);
}

QString menuBarValueText(MenuBarItem item, const MenuBarReadings& r)
{
    const QString absentPercent = QStringLiteral(" --%");
    switch (item.value) {
    case MenuBarItem::cpu:
        return r.cpu ? pad3(percentText(r.cpu->total, 0)) : absentPercent;
    case MenuBarItem::memory: {
        if (!r.memory) return absentPercent;
        double fraction = r.memory->total == 0 ? 0 : double(r.memory->used) / double(r.memory->total);
        return pad3(percentText(fraction, 0));
    }
    case MenuBarItem::gpu:
        return r.gpu ? pad3(percentText(r.gpu->utilization, 0)) : absentPercent;
    case MenuBarItem::network: {
        QString down = QStringLiteral("--"), up = QStringLiteral("--");
        if (r.network) {
            down = menuBarRateText(r.network->wifiDown + r.network->cellularDown);
            up = menuBarRateText(r.network->wifiUp + r.network->cellularUp);
        }
        return QStringLiteral("↓") + down + QStringLiteral(" ↑") + up;
    }
    case MenuBarItem::temperature:
        if (!r.sensors || !r.sensors->cpu) return QStringLiteral("--°");
        return platform::formatFixed(r.sensors->cpu->average, 0) + QStringLiteral("°");
    case MenuBarItem::thermal:
        return thermalStateLabel(r.thermalState);
    case MenuBarItem::battery:
        return r.battery ? pad3(percentText(r.battery->level, 0)) : QStringLiteral("--");
    case MenuBarItem::power:
        if (!r.power || !r.power->systemLoad) return QStringLiteral("--W");
        return platform::formatFixed(*r.power->systemLoad, 0) + u'W';
    case MenuBarItem::disk: {
        QString read = QStringLiteral("--"), write = QStringLiteral("--");
        if (r.diskIO) {
            read = menuBarRateText(r.diskIO->readRate);
            write = menuBarRateText(r.diskIO->writeRate);
        }
        return u'R' + read + QStringLiteral(" W") + write;
    }
    }
    return {};
}

namespace {

template <typename TextOf>
std::vector<LabelRun> labelRuns(const std::vector<MenuBarItem>& items, bool showIcons, TextOf textOf)
{
    if (items.empty()) return {LabelRun{QStringLiteral("cpu"), QString()}};
    std::vector<LabelRun> runs;
    QString pending;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuBarItem item = items[i];
        if (i > 0) pending += kMenuBarItemSeparator;
        if (showIcons && item.value != MenuBarItem::network) {
            if (!pending.isEmpty()) runs.push_back(LabelRun{QString(), pending});
            pending.clear();
            runs.push_back(LabelRun{item.symbol(), QString()});
            pending += QChar(0x2009);
        }
        pending += textOf(item);
    }
    if (!pending.isEmpty()) runs.push_back(LabelRun{QString(), pending});
    return runs;
}

QString widestValueText(MenuBarItem item)
{
    switch (item.value) {
    case MenuBarItem::cpu:
    case MenuBarItem::memory:
    case MenuBarItem::gpu:
    case MenuBarItem::battery: return QStringLiteral("100%");
    case MenuBarItem::temperature: return QStringLiteral("100°");
    case MenuBarItem::power: return QStringLiteral("100W");
    case MenuBarItem::network: return QStringLiteral("↓1024K ↑1024K");
    case MenuBarItem::disk: return QStringLiteral("R1024K W1024K");
    case MenuBarItem::thermal: {
        QString widest;
        for (int level = 0; level <= 3; ++level) {
            const QString text = thermalStateLabel(level);
            if (text.size() > widest.size()) widest = text;
        }
        return widest;
    }
    }
    return {};
}

}  // namespace

std::vector<LabelRun> menuBarLabelRuns(const std::vector<MenuBarItem>& items, bool showIcons,
                                       const MenuBarReadings& readings)
{
    return labelRuns(items, showIcons, [&](MenuBarItem item) { return menuBarValueText(item, readings); });
}

std::vector<LabelRun> menuBarLabelGuideRuns(const std::vector<MenuBarItem>& items, bool showIcons)
{
    return labelRuns(items, showIcons, widestValueText);
}

QString menuBarLabelPlainText(const std::vector<LabelRun>& runs)
{
    QString text;
    bool afterSymbol = false;
    for (const LabelRun& run : runs) {
        if (!run.symbol.isEmpty()) {
            afterSymbol = true;
            continue;
        }
        QString piece = run.text;
        if (afterSymbol && piece.startsWith(QChar(0x2009))) piece.remove(0, 1);
        afterSymbol = false;
        text += piece;
    }
    return text;
}
