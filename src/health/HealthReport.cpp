#include "health/HealthReport.h"

#include "platform/ByteCount.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// A reading that is not a number is no reading: it would otherwise land in a table's last row and
// print "nan".
std::optional<double> finite(std::optional<double> v)
{
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

HealthItem unscored(HealthItem::Kind kind, const char* title, const char* symbol)
{
    return HealthItem{kind, L(title), QString::fromLatin1(symbol), std::nullopt, L("未知"), std::nullopt};
}

std::optional<QString> joinLines(const std::optional<QString>& first, const std::optional<QString>& second)
{
    if (first && second) return *first + u'\n' + *second;
    return first ? first : second;
}

}  // namespace

QString HealthItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::battery: return QStringLiteral("battery");
    case Kind::storage: return QStringLiteral("storage");
    case Kind::disk: return QStringLiteral("disk");
    case Kind::thermal: return QStringLiteral("thermal");
    case Kind::memory: return QStringLiteral("memory");
    case Kind::cpu: return QStringLiteral("cpu");
    }
    return {};
}

std::optional<HealthItem::Kind> HealthItem::kindFromRaw(QStringView raw)
{
    for (Kind k : {Kind::battery, Kind::storage, Kind::disk, Kind::thermal, Kind::memory, Kind::cpu})
        if (raw == rawValue(k)) return k;
    return std::nullopt;
}

int HealthItem::weight(Kind kind)
{
    switch (kind) {
    case Kind::battery: return 30;
    case Kind::storage: return 25;
    case Kind::disk: return 20;
    case Kind::thermal: return 20;
    case Kind::memory: return 15;
    case Kind::cpu: return 10;
    }
    return 0;
}

HealthItem::Level HealthItem::level(int score)
{
    return score >= 85 ? Level::good : score >= 60 ? Level::attention : Level::action;
}

QString HealthItem::statusText(Level level)
{
    switch (level) {
    case Level::good: return L("良好");
    case Level::attention: return L("注意");
    case Level::action: return L("需处理");
    }
    return {};
}

HealthReport HealthReport::build(const HealthInput& input, Date date)
{
    HealthReport r{date, input.deviceName, input.systemVersion, {}};
    r.items.push_back(batteryItem(input));
    r.items.push_back(storageItem(input));
    if (auto disk = diskItem(input)) r.items.push_back(*disk);
    r.items.push_back(thermalItem(input));
    r.items.push_back(memoryItem(input));
    r.items.push_back(cpuItem(input));
    return r;
}

HealthItem HealthReport::batteryItem(const HealthInput& in)
{
    HealthItem item = unscored(HealthItem::Kind::battery, "电池健康", "battery.100");
    if (!in.batteryHealthPercent) {
        item.advice = in.batteryMissingHint;
        return item;
    }
    const int64_t h = *in.batteryHealthPercent;
    item.value = L("最大容量 ") + QString::number(h) + u'%';
    if (in.batteryCycleCount) item.value += L(" · 循环 ") + QString::number(*in.batteryCycleCount) + L(" 次");

    std::optional<QString> healthAdvice;
    if (h >= 85) {
        item.score = 100;
    } else if (h >= 80) {
        item.score = 85;
        healthAdvice = L("电池仍在正常范围，平时避免长时间满电和高温充电，可以延缓老化。");
    } else if (h >= 70) {
        item.score = 60;
        healthAdvice = L("最大容量已低于 80%，续航会明显变短，可以考虑更换电池。");
    } else {
        item.score = 30;
        healthAdvice = L("电池老化严重，可能出现突然关机，建议尽快更换电池。");
    }

    std::optional<QString> lowCharge;
    const auto level = finite(in.batteryLevel);
    if (level && *level < 0.2 && !in.isCharging) {
        const auto percent = int64_t(std::trunc(*level * 100.0));
        lowCharge = L("当前电量只有 ") + QString::number(percent) + L("%，记得充电。");
    }
    item.advice = joinLines(healthAdvice, lowCharge);
    return item;
}

HealthItem HealthReport::storageItem(const HealthInput& in)
{
    HealthItem item = unscored(HealthItem::Kind::storage, "存储空间", "internaldrive");
    if (!in.storage) return item;
    const StorageReading& s = *in.storage;
    // In double: the difference of two wild 64-bit counts must not overflow.
    const double used = s.total >= 1 ? std::max(0.0, double(s.total) - double(s.available)) / double(s.total) : 0.0;
    const QString left =
        s.available == 0 ? QStringLiteral("0 KB") : platform::byteCountText(s.available, platform::ByteCountStyle::File);
    item.value = L("已用 ") + platform::percentText(used, 0) + L(" · 剩余 ") + left;
    if (used < 0.75) {
        item.score = 100;
    } else if (used < 0.90) {
        item.score = 75;
        item.advice = L("存储用了一大半，可以顺手清理不用的 App、大视频和聊天记录缓存。");
    } else if (used < 0.95) {
        item.score = 45;
        item.advice = L("存储快满了，系统更新和拍照可能失败，建议清理照片视频或卸载不用的 App。");
    } else {
        item.score = 15;
        item.advice = L("存储几乎用完，会导致卡顿和闪退，请尽快清理。");
    }
    return item;
}

std::optional<HealthItem> HealthReport::diskItem(const HealthInput& in)
{
    if (!in.diskLifeRemaining) return std::nullopt;
    HealthItem item = unscored(HealthItem::Kind::disk, "硬盘健康", "internaldrive.fill");
    const int64_t life = *in.diskLifeRemaining;
    item.value = L("SSD 剩余寿命 ") + QString::number(life) + u'%';
    if (in.diskHasProblem) {
        item.score = 20;
        item.advice = L("硬盘报告了错误或备用块不足，请尽快备份重要数据，并联系 Apple 检修。");
    } else if (life >= 50) {
        item.score = 100;
    } else if (life >= 20) {
        item.score = 70;
        item.advice = L("SSD 寿命已用掉一半以上，日常使用没问题，但要养成定期备份的习惯。");
    } else {
        item.score = 35;
        item.advice = L("SSD 寿命所剩不多，请尽快备份重要数据，并考虑更换。");
    }
    return item;
}

HealthItem HealthReport::thermalItem(const HealthInput& in)
{
    HealthItem item = unscored(HealthItem::Kind::thermal, "发热", "thermometer.medium");
    static const char* const words[] = {"正常", "微热", "较热", "过热"};
    static const int levelScores[] = {100, 75, 40, 10};
    const auto level = size_t(std::clamp<int64_t>(in.thermalLevel, 0, 3));
    item.value = L("系统发热状态：") + L(words[level]);
    int score = levelScores[level];
    if (const auto t = finite(in.cpuTemperature)) {
        item.value += L(" · CPU 最高 ") + platform::formatFixed(*t, 0) + L("°C");
        score = std::min(score, *t < 80 ? 100 : *t < 95 ? 70 : 35);
    }
    item.score = score;
    if (score <= 84) item.advice = L("设备偏热：暂停不必要的高负载任务，把电脑放在坚硬平整的表面，并保持散热口通畅。");
    return item;
}

HealthItem HealthReport::memoryItem(const HealthInput& in)
{
    HealthItem item = unscored(HealthItem::Kind::memory, "内存", "memorychip");
    if (in.memoryPressureLevel) {
        static const char* const words[] = {"正常", "偏高", "紧张"};
        static const int scores[] = {100, 60, 25};
        const int64_t m = *in.memoryPressureLevel;
        const auto level = size_t(std::clamp<int64_t>(m, 0, 2));
        item.value = L("内存压力：") + L(words[level]);
        item.score = scores[level];
        if (m >= 1) item.advice = L("内存压力偏高，退出占用大的 App 或浏览器标签页，会明显流畅一些。");
        return item;
    }
    const auto used = finite(in.memoryUsed);
    if (!used) return item;
    item.value = L("已用 ") + platform::percentText(*used, 0);
    if (*used < 0.85) {
        item.score = 100;
    } else if (*used < 0.93) {
        item.score = 80;
        item.advice = L("内存占用偏高，切换 App 时可能需要重新加载，属于正常现象。");
    } else {
        item.score = 60;
        item.advice = L("内存非常紧张，可以退出几个不用的 App，或重启一次设备。");
    }
    return item;
}

HealthItem HealthReport::cpuItem(const HealthInput& in)
{
    HealthItem item = unscored(HealthItem::Kind::cpu, "处理器", "cpu");
    const auto average = finite(in.cpuAverage);
    if (!average) return item;
    item.value = L("近期平均占用 ") + platform::percentText(*average, 0);
    if (*average < 0.5) {
        item.score = 100;
    } else if (*average < 0.8) {
        item.score = 70;
        item.advice = L("处理器负载偏高，可能有 App 在后台忙碌，耗电也会变快。");
    } else {
        item.score = 40;
        item.advice = L("处理器长时间满负荷，设备会发热、掉电快，建议找出并关掉占用高的 App。");
    }
    return item;
}

int HealthReport::overallScore() const
{
    double weights = 0;
    double sum = 0;
    for (const HealthItem& item : items) {
        if (!item.score) continue;
        const int w = HealthItem::weight(item.kind);
        weights += w;
        sum += double(w) * double(*item.score);
    }
    if (!(weights > 0)) return 0;
    return int(std::lround(sum / weights));
}

QString HealthReport::verdict() const
{
    const int s = overallScore();
    if (s >= 90) return L("非常健康");
    if (s >= 75) return L("状态良好");
    if (s >= 60) return L("需要关注");
    return L("建议处理");
}

std::vector<HealthItem> HealthReport::attentionItems() const
{
    std::vector<HealthItem> list;
    for (const HealthItem& item : items)
        if (item.advice && item.score && *item.score <= 84) list.push_back(item);
    std::stable_partition(list.begin(), list.end(), [](const HealthItem& item) { return *item.score < 60; });
    return list;
}

int HealthReport::scoredItemCount() const
{
    return int(std::count_if(items.begin(), items.end(), [](const HealthItem& item) { return item.score.has_value(); }));
}
