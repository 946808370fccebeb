#include "health/HealthReport.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = HealthItem::Kind;

QString u8(const char* s) { return QString::fromUtf8(s); }

std::optional<QString> adviceOf(const char* s) { return s ? std::optional<QString>(u8(s)) : std::nullopt; }

HealthInput batteryInput(int64_t health, std::optional<double> level = 0.8, bool charging = false)
{
    HealthInput in;
    in.batteryHealthPercent = health;
    in.batteryLevel = level;
    in.isCharging = charging;
    in.batteryMissingHint = u8("读不到电池健康度。");
    return in;
}

HealthItem scored(Kind kind, std::optional<int> score, const char* advice = "x")
{
    HealthItem item;
    item.kind = kind;
    item.title = HealthItem::rawValue(kind);
    item.score = score;
    item.advice = adviceOf(advice);
    return item;
}

std::vector<Kind> kindsOf(const std::vector<HealthItem>& items)
{
    std::vector<Kind> kinds;
    for (const auto& i : items) kinds.push_back(i.kind);
    return kinds;
}

}  // namespace

TEST(HealthScoring, BatteryHealthTable)
{
    const char* const good = "电池仍在正常范围，平时避免长时间满电和高温充电，可以延缓老化。";
    const char* const short80 = "最大容量已低于 80%，续航会明显变短，可以考虑更换电池。";
    const char* const worn = "电池老化严重，可能出现突然关机，建议尽快更换电池。";
    const struct {
        int64_t health;
        int score;
        const char* advice;
    } cases[] = {{85, 100, nullptr}, {84, 85, good}, {80, 85, good}, {79, 60, short80}, {70, 60, short80}, {69, 30, worn}};
    for (const auto& c : cases) {
        const HealthItem item = HealthReport::batteryItem(batteryInput(c.health));
        EXPECT_EQ(item.score, c.score) << c.health;
        EXPECT_EQ(item.advice, adviceOf(c.advice)) << c.health;
    }
}

TEST(HealthScoring, LowChargeLine)
{
    const struct {
        int64_t health;
        double level;
        bool charging;
        const char* advice;
    } cases[] = {
        {90, 0.2, false, nullptr},
        {90, 0.19, false, "当前电量只有 19%，记得充电。"},
        {90, 0.199, false, "当前电量只有 19%，记得充电。"},
        {90, 0.05, true, nullptr},
        {75, 0.1, false, "最大容量已低于 80%，续航会明显变短，可以考虑更换电池。\n当前电量只有 10%，记得充电。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HealthReport::batteryItem(batteryInput(c.health, c.level, c.charging)).advice, adviceOf(c.advice))
            << c.level;

    // A healthy battery low on charge: its advice does not put it on the attention list.
    HealthReport r = HealthReport::build(batteryInput(90, 0.1), Date{});
    EXPECT_EQ(r.items.front().score, 100);
    EXPECT_EQ(r.items.front().advice, u8("当前电量只有 10%，记得充电。"));
    for (const auto& item : r.attentionItems()) EXPECT_NE(item.kind, Kind::battery);
}

TEST(HealthScoring, BatteryValueAndMissingHealth)
{
    HealthInput in = batteryInput(91);
    in.batteryCycleCount = 312;
    EXPECT_EQ(HealthReport::batteryItem(in).value, u8("最大容量 91% · 循环 312 次"));
    in.batteryCycleCount.reset();
    EXPECT_EQ(HealthReport::batteryItem(in).value, u8("最大容量 91%"));

    HealthInput none;
    none.batteryMissingHint = u8("这台 Mac 没有电池。");
    none.batteryLevel = 0.05;
    const HealthReport r = HealthReport::build(none, Date{});
    const HealthItem& battery = r.items.front();
    EXPECT_EQ(battery.score, std::nullopt);
    EXPECT_EQ(battery.value, u8("未知"));
    EXPECT_EQ(battery.advice, u8("这台 Mac 没有电池。"));
    EXPECT_TRUE(r.attentionItems().empty());
}

TEST(HealthScoring, StorageTable)
{
    const struct {
        int64_t total, available;
        int score;
        const char* value;
    } cases[] = {
        {100, 25, 75, nullptr},
        {100, 10, 45, nullptr},
        {100, 5, 15, nullptr},
        {100, 26, 100, nullptr},
        {100, 0, 15, "已用 100% · 剩余 0 KB"},
        {0, 0, 100, "已用 0% · 剩余 0 KB"},
        {100, 150, 100, nullptr},  // more free than the volume holds counts as 0 % used
        {500'000'000'000, 120'500'000'000, 75, "已用 76% · 剩余 120.5 GB"},
    };
    for (const auto& c : cases) {
        HealthInput in;
        in.storage = StorageReading{c.total, c.available, std::nullopt};
        const HealthItem item = HealthReport::storageItem(in);
        EXPECT_EQ(item.score, c.score) << c.total << " " << c.available;
        if (c.value) {
            EXPECT_EQ(item.value, u8(c.value));
        }
        EXPECT_EQ(item.advice.has_value(), c.score < 100);
    }
    HealthInput in;
    in.storage = StorageReading{100, 0, std::nullopt};
    EXPECT_TRUE(HealthReport::storageItem(in).value.endsWith(u8(" · 剩余 0 KB")));
    in.storage = StorageReading{0, 0, std::nullopt};
    EXPECT_TRUE(HealthReport::storageItem(in).value.startsWith(u8("已用 0%")));
    EXPECT_EQ(HealthReport::storageItem(HealthInput{}).value, u8("未知"));
}

TEST(HealthScoring, DiskTable)
{
    const struct {
        int64_t life;
        bool problem;
        int score;
    } cases[] = {{50, false, 100}, {49, false, 70}, {20, false, 70}, {19, false, 35}, {90, true, 20}};
    for (const auto& c : cases) {
        HealthInput in;
        in.diskLifeRemaining = c.life;
        in.diskHasProblem = c.problem;
        const auto item = HealthReport::diskItem(in);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->score, c.score) << c.life;
        EXPECT_EQ(item->value, u8("SSD 剩余寿命 ") + QString::number(c.life) + u'%');
    }
    HealthInput problemOnly;
    problemOnly.diskHasProblem = true;
    EXPECT_FALSE(HealthReport::diskItem(problemOnly));
    EXPECT_EQ(HealthReport::build(problemOnly, Date{}).items.size(), 5u);
}

TEST(HealthScoring, ThermalTable)
{
    const struct {
        int64_t level;
        std::optional<double> temperature;
        int score;
        const char* value;
    } cases[] = {
        {0, 80.0, 70, "系统发热状态：正常 · CPU 最高 80°C"},
        {0, 79.9, 100, "系统发热状态：正常 · CPU 最高 80°C"},
        {0, 95.0, 35, nullptr},
        {2, 60.0, 40, "系统发热状态：较热 · CPU 最高 60°C"},
        {1, std::nullopt, 75, "系统发热状态：微热"},
        {0, std::nullopt, 100, "系统发热状态：正常"},
        {5, std::nullopt, 10, "系统发热状态：过热"},
        {-1, std::nullopt, 100, "系统发热状态：正常"},
        {0, std::nan(""), 100, "系统发热状态：正常"},
    };
    for (const auto& c : cases) {
        HealthInput in;
        in.thermalLevel = c.level;
        in.cpuTemperature = c.temperature;
        const HealthItem item = HealthReport::thermalItem(in);
        EXPECT_EQ(item.score, c.score) << c.level;
        if (c.value) {
            EXPECT_EQ(item.value, u8(c.value));
        }
        EXPECT_EQ(item.advice.has_value(), c.score <= 84) << c.level;
    }
}

TEST(HealthScoring, MemoryTable)
{
    const char* const pressure = "内存压力偏高，退出占用大的 App 或浏览器标签页，会明显流畅一些。";
    const struct {
        std::optional<int64_t> level;
        std::optional<double> used;
        std::optional<int> score;
        const char* value;
        const char* advice;
    } cases[] = {
        {0, 0.99, 100, "内存压力：正常", nullptr},
        {1, std::nullopt, 60, "内存压力：偏高", pressure},
        {2, std::nullopt, 25, "内存压力：紧张", pressure},
        {7, std::nullopt, 25, "内存压力：紧张", pressure},
        {std::nullopt, 0.85, 80, "已用 85%", "内存占用偏高，切换 App 时可能需要重新加载，属于正常现象。"},
        {std::nullopt, 0.93, 60, "已用 93%", "内存非常紧张，可以退出几个不用的 App，或重启一次设备。"},
        {std::nullopt, 0.84, 100, "已用 84%", nullptr},
        {std::nullopt, std::nullopt, std::nullopt, "未知", nullptr},
    };
    for (const auto& c : cases) {
        HealthInput in;
        in.memoryPressureLevel = c.level;
        in.memoryUsed = c.used;
        const HealthItem item = HealthReport::memoryItem(in);
        EXPECT_EQ(item.score, c.score) << c.value;
        EXPECT_EQ(item.value, u8(c.value));
        EXPECT_EQ(item.advice, adviceOf(c.advice)) << c.value;
    }
}

TEST(HealthScoring, CpuTable)
{
    const struct {
        std::optional<double> average;
        std::optional<int> score;
        const char* value;
    } cases[] = {
        {0.5, 70, "近期平均占用 50%"},
        {0.8, 40, "近期平均占用 80%"},
        {0.49, 100, "近期平均占用 49%"},
        {0.125, 100, "近期平均占用 12%"},
        {std::nullopt, std::nullopt, "未知"},
    };
    for (const auto& c : cases) {
        HealthInput in;
        in.cpuAverage = c.average;
        const HealthItem item = HealthReport::cpuItem(in);
        EXPECT_EQ(item.score, c.score) << c.value;
        EXPECT_EQ(item.value, u8(c.value));
    }
    EXPECT_EQ(platform::percentText(0.125, 0), QStringLiteral("12%"));
    EXPECT_EQ(platform::percentText(0.375, 0), QStringLiteral("38%"));
}

TEST(HealthScoring, OverallScoreAndVerdict)
{
    // Weights: battery 30, storage 25, disk 20, thermal 20, memory 15, cpu 10.
    const struct {
        std::vector<std::pair<Kind, std::optional<int>>> items;
        int overall;
        const char* verdict;
    } cases[] = {
        {{{Kind::battery, std::nullopt}, {Kind::disk, 70}, {Kind::thermal, 75}, {Kind::cpu, std::nullopt}}, 73, "需要关注"},
        {{{Kind::battery, 100}, {Kind::storage, 100}, {Kind::disk, 100}, {Kind::thermal, 100}, {Kind::memory, 100},
          {Kind::cpu, 100}},
         100,
         "非常健康"},
        // (30 × 100 + 10 × 58) / 40 = 89.5, a half that rounds up.
        {{{Kind::battery, 100}, {Kind::cpu, 58}}, 90, "非常健康"},
        {{{Kind::battery, 100}, {Kind::cpu, 57}}, 89, "状态良好"},
        {{{Kind::thermal, 75}}, 75, "状态良好"},
        {{{Kind::thermal, 59}}, 59, "建议处理"},
        {{{Kind::battery, std::nullopt}, {Kind::memory, std::nullopt}}, 0, "建议处理"},
        {{}, 0, "建议处理"},
    };
    for (const auto& c : cases) {
        HealthReport r;
        for (const auto& [kind, score] : c.items) r.items.push_back(scored(kind, score));
        EXPECT_EQ(r.overallScore(), c.overall);
        EXPECT_EQ(r.verdict(), u8(c.verdict)) << c.overall;
    }
}

TEST(HealthScoring, AttentionOrderAndCount)
{
    HealthReport r;
    r.items = {scored(Kind::battery, 60), scored(Kind::storage, 45), scored(Kind::thermal, 75),
               scored(Kind::memory, 25), scored(Kind::cpu, 70)};
    EXPECT_EQ(kindsOf(r.attentionItems()),
              (std::vector<Kind>{Kind::storage, Kind::memory, Kind::battery, Kind::thermal, Kind::cpu}));

    // Only scored items of 84 or less that carry advice.
    r.items = {scored(Kind::battery, 85), scored(Kind::storage, 84), scored(Kind::disk, 20, nullptr),
               scored(Kind::thermal, std::nullopt), scored(Kind::memory, 100)};
    EXPECT_EQ(kindsOf(r.attentionItems()), std::vector<Kind>{Kind::storage});
    EXPECT_EQ(r.scoredItemCount(), 4);
}

TEST(HealthScoring, BuildKeepsOrderAndCopiesNames)
{
    HealthInput in;
    in.deviceName = u8("ThinkPad X1 · Intel Core i7");
    in.systemVersion = u8("Debian GNU/Linux 12");
    in.diskLifeRemaining = 97;
    const HealthReport r = HealthReport::build(in, Date{123.0});
    EXPECT_EQ(r.date, Date{123.0});
    EXPECT_EQ(r.deviceName, in.deviceName);
    EXPECT_EQ(r.systemVersion, in.systemVersion);
    EXPECT_EQ(kindsOf(r.items),
              (std::vector<Kind>{Kind::battery, Kind::storage, Kind::disk, Kind::thermal, Kind::memory, Kind::cpu}));
    // Thermal and disk are the only items with data.
    EXPECT_EQ(r.scoredItemCount(), 2);
}

TEST(HealthScoring, KindsRawValuesAndLevels)
{
    for (Kind k : {Kind::battery, Kind::storage, Kind::disk, Kind::thermal, Kind::memory, Kind::cpu})
        EXPECT_EQ(HealthItem::kindFromRaw(HealthItem::rawValue(k)), k);
    EXPECT_EQ(HealthItem::kindFromRaw(u"Battery"), std::nullopt);
    EXPECT_EQ(HealthItem::kindFromRaw(u"gpu"), std::nullopt);

    const struct {
        int score;
        const char* word;
    } levels[] = {{85, "良好"}, {84, "注意"}, {60, "注意"}, {59, "需处理"}, {0, "需处理"}};
    for (const auto& c : levels)
        EXPECT_EQ(HealthItem::statusText(HealthItem::level(c.score)), u8(c.word)) << c.score;
}
