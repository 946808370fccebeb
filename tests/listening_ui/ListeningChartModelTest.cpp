/*
 * Tests listeningChartView, which turns a listening summary into a 30-bar chart view, and
 * selectedIndex, which maps a click position to a bar. Each test builds a summary with the
 * fixtures, renders it in Chinese and mostly in UTC. It then checks the days, bar values and
 * colours, axis unit and ticks, and readout text the view carries.
 */
#include "ReportFixtures.h"

#include "ui/Theme.h"
#include "ui/listening/ListeningChartModel.h"

#include <gtest/gtest.h>

using namespace ui::listening;
using fixtures::dayStart;
using fixtures::summary;
using fixtures::u;

namespace {

// Chinese locale, so every expected label below is Chinese text.
const QLocale zh(QLocale::Chinese, QLocale::China);
// UTC keeps each day starting at midnight.
const QTimeZone utc = QTimeZone::utc();

}  // namespace

TEST(ListeningChart, TheWindowEndsWithTheLastListeningDay)
{
    // One day only: 30 bars from 29 days before it to it, 29 of them empty.
    const QDate d(2025, 6, 30);
    // No selection, so the readout sums the whole window: 1500 s shows as 25 minutes.
    ListeningChartView v = listeningChartView(summary({{d, 1500}}), utc, std::nullopt, zh);
    ASSERT_EQ(v.days.size(), 30u);
    // The fields are id, day start and seconds; the window runs back from the last listening day,
    // not from today.
    EXPECT_EQ(v.days.front(), (ChartDay{0, dayStart(d.addDays(-29)), 0}));
    EXPECT_EQ(v.days.back(), (ChartDay{29, dayStart(d), 1500}));
    EXPECT_EQ(v.readoutCaption, u("最近一条记录往前 30 天"));
    EXPECT_EQ(v.readoutValue, u("25分钟"));
    // 29 days before 30 June is 1 June.
    EXPECT_EQ(v.firstDateText, u("6月1日"));
    EXPECT_EQ(v.lastDateText, u("6月30日"));

    // Days more than 29 days before the last one neither show nor count; the summary's total is not
    // the window's.
    v = listeningChartView(summary({{d.addDays(-40), 7200}, {d.addDays(-30), 600}, {d.addDays(-29), 120}, {d, 60}}), utc,
                           std::nullopt, zh);
    // Only day -29 (120 s) and the last day (60 s) fall inside, so the total is 180 s, or 3
    // minutes; the 7200 s and 600 s days drop out.
    EXPECT_EQ(v.days.front().seconds, 120);
    EXPECT_EQ(v.readoutValue, u("3分钟"));

    // An empty summary yields no days at all.
    EXPECT_TRUE(listeningChartView(listening::ListeningSummary{}, utc, std::nullopt, zh).days.empty());
}

TEST(ListeningChart, ADayWithoutAMidnightKeepsItsBar)
{
    // São Paulo moved its clocks from 0:00 to 1:00 on 4 November 2018: that day began at 1:00.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    ASSERT_TRUE(saoPaulo.isValid());
    const QDate changed(2018, 11, 4);
    const auto s = summary({{changed.addDays(-1), 600}, {changed, 1200}, {changed.addDays(1), 1800}}, 70, saoPaulo);
    // Confirms the fixture placed the changed day's start at 1:00 local time.
    ASSERT_EQ(s.days[1].date.toDateTime().toTimeZone(saoPaulo).time(), QTime(1, 0));
    const ListeningChartView v = listeningChartView(s, saoPaulo, std::nullopt, zh);
    ASSERT_EQ(v.days.size(), 30u);
    EXPECT_EQ(v.days[27].seconds, 600);
    EXPECT_EQ(v.days[28].seconds, 1200);
    EXPECT_EQ(v.days[29].seconds, 1800);
    // 600 + 1200 + 1800 = 3600 s, read out as one hour.
    EXPECT_EQ(v.readoutValue, u("1小时"));
}

TEST(ListeningChart, TheAxisSwitchesToHoursAtAnHour)
{
    const QDate d(2025, 1, 31);
    // Each case gives the largest bar in seconds and the expected divisor, unit, axis top and tick
    // values.
    struct Case {
        double largest;
        double divisor;
        const char* unit;
        double top;
        std::vector<double> ticks;
    };
    // 3599 s stays in minutes with a top of about 59.98, while 3600 s switches to hours. 6120 s is
    // 1.7 h and ticks every 0.5, and 11880 s is 3.3 h and ticks every 1.
    const Case cases[] = {
        {3599, 60, "分钟", 3599.0 / 60, {0, 20, 40}},
        {3600, 3600, "小时", 1, {0, 0.5, 1}},
        {9000, 3600, "小时", 2.5, {0, 1, 2}},
        {45, 60, "分钟", 1, {0, 0.5, 1}},  // under a minute the axis still runs to 1
        {6120, 3600, "小时", 1.7, {0, 0.5, 1, 1.5}},
        {11880, 3600, "小时", 3.3, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The 30 s day is always smaller than the largest, so c.largest sets the axis.
        const ListeningChartView v = listeningChartView(summary({{d.addDays(-3), 30}, {d, c.largest}}), utc, std::nullopt, zh);
        EXPECT_EQ(v.divisor, c.divisor) << c.largest;
        EXPECT_EQ(v.unitText, u(c.unit)) << c.largest;
        EXPECT_DOUBLE_EQ(v.yTop, c.top) << c.largest;
        std::vector<double> ticks;
        for (const ChartTick& t : v.ticks) ticks.push_back(t.value);
        EXPECT_EQ(ticks, c.ticks) << c.largest;
        // Bar values are in the axis unit, not in seconds.
        EXPECT_DOUBLE_EQ(v.bars.back().value, c.largest / c.divisor);
    }
    const ListeningChartView half = listeningChartView(summary({{d, 3600}}), utc, std::nullopt, zh);
    EXPECT_EQ(half.ticks[1].text, u("0.5"));
}

TEST(ListeningChart, AClickChoosesTheNearestBarWithinTheWindow)
{
    const struct {
        std::optional<double> selection;
        std::optional<int> index;
    } cases[] = {{std::nullopt, std::nullopt}, {12.5, 13}, {12.49, 12}, {-0.5, 0}, {-7, 0}, {29.4, 29}, {31, 29}, {0.5, 1}};
    for (const auto& c : cases) EXPECT_EQ(selectedIndex(c.selection), c.index) << c.selection.value_or(-99);
}

TEST(ListeningChart, TheChosenBarIsGreenAndTheOthersDim)
{
    const QDate d(2025, 6, 30);
    const auto s = summary({{d.addDays(-1), 600}, {d, 1200}});
    const QColor green = ui::color(Palette::green), blue = ui::color(Palette::blue);

    ListeningChartView v = listeningChartView(s, utc, std::nullopt, zh);
    for (const ChartBar& b : v.bars) EXPECT_EQ(b.color, blue);
    // The total button appears only while a bar is chosen.
    EXPECT_FALSE(v.showsTotalButton);

    // 27.6 rounds to bar 28, which is 29 June with 600 s, shown as 10 minutes.
    v = listeningChartView(s, utc, 27.6, zh);
    ASSERT_TRUE(v.selectedDay);
    EXPECT_EQ(v.selectedDay->id, 28);
    EXPECT_EQ(v.bars[28].color, green);
    // Unchosen bars keep the blue at 0.45 opacity.
    EXPECT_EQ(v.bars[29].color, ui::color(Palette::blue, 0.45));
    EXPECT_EQ(v.bars[0].color, ui::color(Palette::blue, 0.45));
    EXPECT_EQ(v.readoutCaption, u("6月29日"));
    EXPECT_EQ(v.readoutValue, u("10分钟"));
    EXPECT_TRUE(v.showsTotalButton);
}
