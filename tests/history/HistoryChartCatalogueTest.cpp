/*
 * Tests how the history chart catalogue picks, orders and scales trend and event charts from a
 * context of history records. contextOf wraps the records in a shared immutable vector and sets
 * the domain from the first record's time to the last's. trendCharts drops charts whose fields are
 * absent, as well as the chart matching the focused alert kind. eventChart builds one expanded
 * chart for an alert, or none when its field is missing. yDomainFor is checked with traced values
 * for the number, speed and percent scales.
 */
#include "HistoryFixtures.h"
#include "history/HistoryChartCatalogue.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

HistoryChartContext contextOf(std::vector<HistoryRecord> records)
{
    HistoryChartContext c;
    // An empty list leaves the domain at its default.
    if (!records.empty()) c.domain = {records.front().time, records.back().time};
    c.points = std::make_shared<const std::vector<HistoryRecord>>(std::move(records));
    return c;
}

QStringList titles(const std::vector<HistoryTrendChart>& charts)
{
    QStringList out;
    for (const auto& c : charts) out << c.title;
    return out;
}

}  // namespace

TEST(HistoryChartCatalogue, EightChartsInOrderWithEveryField)
{
    // A record with every reading yields all eight charts, collapsed, with one sample list per
    // series.
    const auto context = contextOf({recordWithEveryReading(Date{7e8})});
    const auto charts = history::trendCharts(std::nullopt, context);
    EXPECT_EQ(titles(charts), QStringList({"CPU", "内存", "GPU", "CPU 温度", "整机功耗", "电量", "网速", "硬盘读写"}));
    for (const auto& c : charts) {
        EXPECT_FALSE(c.expanded);
        EXPECT_EQ(c.samples.size(), c.series.size());
    }
    EXPECT_EQ(charts[4].scale, HistoryChartScale::number(QStringLiteral(" W")));
    EXPECT_EQ(charts[3].scale, HistoryChartScale::number(QStringLiteral("°C")));
    EXPECT_EQ(charts[6].series[1].title, QStringLiteral("上传"));
    EXPECT_EQ(charts[6].series[1].tint, Palette::orange);
    EXPECT_EQ(charts[7].series[0].title, QStringLiteral("读取"));
    // The network chart plots shorter than the CPU chart, at 116 against 140.
    EXPECT_EQ(charts[6].plotHeight(), 116);
    EXPECT_EQ(charts[0].plotHeight(), 140);
}

TEST(HistoryChartCatalogue, OptionalChartsFollowTheirFieldsAndTheFocus)
{
    HistoryRecord bare;
    bare.time = Date{7e8};
    const auto context = contextOf({bare});
    // A bare record keeps only the charts that need no optional field: CPU, memory, network and
    // disk.
    EXPECT_EQ(titles(history::trendCharts(std::nullopt, context)), QStringList({"CPU", "内存", "网速", "硬盘读写"}));
    const auto fullContext = contextOf({recordWithEveryReading(Date{7e8})});
    // A focused alert removes the chart it duplicates: cpu drops CPU, and temperature drops CPU
    // 温度.
    EXPECT_EQ(titles(history::trendCharts(AlertKind::cpu, fullContext)),
              QStringList({"内存", "GPU", "CPU 温度", "整机功耗", "电量", "网速", "硬盘读写"}));
    EXPECT_EQ(titles(history::trendCharts(AlertKind::temperature, fullContext)),
              QStringList({"CPU", "内存", "GPU", "整机功耗", "电量", "网速", "硬盘读写"}));
}

TEST(HistoryChartCatalogue, EventCharts)
{
    const Date t{7e8};
    const auto fullContext = contextOf({recordWithEveryReading(t)});
    MacAlertEvent e = event(AlertKind::cpu, t);
    auto chart = history::eventChart(e, fullContext);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart.title, QStringLiteral("CPU"));
    EXPECT_TRUE(chart->chart.expanded);
    // An event chart is expanded and taller, at 208.
    EXPECT_EQ(chart->chart.plotHeight(), 208);

    e.kind = AlertKind::memory;
    chart = history::eventChart(e, fullContext);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart.title, QStringLiteral("内存压力"));
    // Level charts pad 0.15 beyond the lowest and highest levels: memory pressure spans levels 0
    // to 2, and thermal spans 0 to 3.
    EXPECT_EQ(chart->chart.yDomain, (ValueRange{-0.15, 2.15}));
    HistoryRecord bare;
    bare.time = t;
    EXPECT_FALSE(history::eventChart(e, contextOf({bare})));  // no pressure level: no chart

    e.kind = AlertKind::thermal;
    chart = history::eventChart(e, fullContext);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart.yDomain, (ValueRange{-0.15, 3.15}));  // even when every point is level 0

    // Temperature: the peak chart carries the threshold and the alert's reading in its own context.
    e.kind = AlertKind::temperature;
    e.threshold = 95;
    e.cpuTemperature = 96;
    chart = history::eventChart(e, fullContext);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart.title, QStringLiteral("每分钟 CPU 峰值温度"));
    EXPECT_FALSE(chart->note);
    EXPECT_EQ(chart->chart.context.threshold, 95.0);
    EXPECT_EQ(chart->chart.context.eventValue, 96.0);
    // The threshold was set on the chart's copy, so the shared context passed in is left
    // unchanged.
    EXPECT_FALSE(fullContext.threshold);

    // Older records without a peak fall back to the average, under the note, with no threshold.
    HistoryRecord old = bare;
    old.temperature = 70;
    chart = history::eventChart(e, contextOf({old}));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart.title, QStringLiteral("CPU 平均温度"));
    EXPECT_EQ(chart->note, QStringLiteral("旧记录只有分钟平均温度。告警依据的是传感器最高读数。"));
    EXPECT_FALSE(chart->chart.context.threshold);
    // A record with neither a peak nor an average temperature gives no chart at all.
    EXPECT_FALSE(history::eventChart(e, contextOf({bare})));
}

TEST(HistoryChartCatalogue, NumberRange)
{
    const auto number = HistoryChartScale::number(QStringLiteral("°C"));
    auto range = [&](std::vector<double> values, std::optional<double> threshold = {},
                     std::optional<double> eventValue = {}) {
        std::vector<HistoryTrendChart::Sample> list;
        for (double v : values) list.push_back({Date{0}, v, 1, false});
        HistoryChartContext c;
        c.threshold = threshold;
        c.eventValue = eventValue;
        return history::yDomainFor(number, {list}, c);
    };
    // {40, 60} pads to {37, 63}, but {60, 70} pads to {58, 72}, so the padding is not a fixed
    // amount. Negative values are kept, an empty list gives {0, 1}, and 0.3 is floored at 0.
    EXPECT_EQ(range({40, 60}), (ValueRange{37, 63}));
    EXPECT_EQ(range({5.2}), (ValueRange{4, 7}));
    EXPECT_EQ(range({0.3}), (ValueRange{0, 2}));
    EXPECT_EQ(range({-5, 3}), (ValueRange{-6, 4}));
    EXPECT_EQ(range({}), (ValueRange{0, 1}));
    // The threshold of 95 and the event value of 96 are pulled into the range, so 96 sets the top
    // at 98.
    EXPECT_EQ(range({85.5, 90, 96}, 95, 96), (ValueRange{84, 98}));
    // A threshold of 95 alone stretches the top to 100.
    EXPECT_EQ(range({60, 70}, 95), (ValueRange{55, 100}));
    EXPECT_EQ(range({60, 70}), (ValueRange{58, 72}));
}

TEST(HistoryChartCatalogue, SpeedRange)
{
    auto range = [](std::vector<double> values) {
        std::vector<HistoryTrendChart::Sample> list;
        for (double v : values) list.push_back({Date{0}, v, 1, false});
        // {list, {}} adds an empty second series, as a two-series chart would have.
        return history::yDomainFor(HistoryChartScale::speed(), {list, {}}, HistoryChartContext{});
    };
    // Speed domains start at 0, and the top is at least 1500. A 5000 or 3,000,000 peak is kept as
    // is, while 3,000,001 rounds up to 3,500,000.
    EXPECT_EQ(range({800}), (ValueRange{0, 1500}));
    EXPECT_EQ(range({1024}), (ValueRange{0, 1500}));
    EXPECT_EQ(range({}), (ValueRange{0, 1500}));
    EXPECT_EQ(range({5000}), (ValueRange{0, 5000}));
    EXPECT_EQ(range({3'000'000}), (ValueRange{0, 3'000'000}));
    EXPECT_EQ(range({3'000'001}), (ValueRange{0, 3'500'000}));
    // With no series at all, the percent scale gives 0 to 1.
    EXPECT_EQ(history::yDomainFor(HistoryChartScale::percent(), {}, HistoryChartContext{}), (ValueRange{0, 1}));
}
