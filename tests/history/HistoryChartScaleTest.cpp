/*
 * Tests the value text and axis ticks of HistoryChartScale's level-name, number, percent and speed
 * kinds, plus pressureLevelName. Each case calls valueText in both its compact and full forms.
 * axisValues returns the tick positions for a value range, or nullopt for the number kind.
 */
#include "history/HistoryChartScale.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Three names, so the valid levels are 0, 1 and 2.
const QStringList pressure{QStringLiteral("正常"), QStringLiteral("偏高"), QStringLiteral("紧张")};

}  // namespace

TEST(HistoryChartScale, LevelNamesOnlyForWholeLevelsInRange)
{
    const auto scale = HistoryChartScale::levelNames(pressure);
    const double inf = std::numeric_limits<double>::infinity();
    // Only whole values that index a name get one, and -0.0 counts as level 0. A dash is shown for
    // 1.5, levels out of range, NaN, infinities, and values beyond the 64-bit integer range.
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0, "偏高"}, {-0.0, "正常"}, {2, "紧张"}, {1.5, "—"}, {-1, "—"}, {3, "—"},
                 {std::nan(""), "—"}, {inf, "—"}, {-inf, "—"}, {9.3e18, "—"}, {-9.3e18, "—"}};
    for (const auto& c : cases) {
        EXPECT_EQ(scale.valueText(c.value, true), QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(scale.valueText(c.value, false), QString::fromUtf8(c.text)) << c.value;
    }
    // Ticks fall on each whole level inside the padded range.
    EXPECT_EQ(scale.axisValues({-0.15, 2.15}), (std::vector<double>{0, 1, 2}));

    // An empty name list gives an empty tick list rather than nullopt, and a dash for any value.
    const auto none = HistoryChartScale::levelNames({});
    ASSERT_TRUE(none.axisValues({0, 1}).has_value());
    EXPECT_TRUE(none.axisValues({0, 1})->empty());
    EXPECT_EQ(none.valueText(0, false), QStringLiteral("—"));
}

TEST(HistoryChartScale, NumberPercentAndSpeedTexts)
{
    const struct {
        HistoryChartScale scale;
        double value;
        const char* compact;
        const char* full;
    } cases[] = {
        {HistoryChartScale::number(QStringLiteral(" W")), 12.34, "12 W", "12.3 W"},
        {HistoryChartScale::number(QStringLiteral("°C")), 45.26, "45°C", "45.3°C"},
        {HistoryChartScale::number(QStringLiteral("°C")), 12.5, "12°C", "12.5°C"},  // printf rounds half to even
        {HistoryChartScale::percent(), 0.5, "50%", "50.0%"},
        {HistoryChartScale::speed(), 1024, "1.0 KB/s", "1.0 KB/s"},
        {HistoryChartScale::speed(), 0, "0 B/s", "0 B/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.scale.valueText(c.value, true), QString::fromUtf8(c.compact));
        EXPECT_EQ(c.scale.valueText(c.value, false), QString::fromUtf8(c.full));
    }
}

TEST(HistoryChartScale, AxisValues)
{
    EXPECT_EQ(HistoryChartScale::number(QStringLiteral(" W")).axisValues({0, 50}), std::nullopt);
    // Percent ticks stay at 0, 0.5 and 1 even for a wider range. Speed ticks start at 0 even when
    // the range starts below it, stepping by 1024.
    EXPECT_EQ(HistoryChartScale::percent().axisValues({-3, 7}), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(HistoryChartScale::speed().axisValues({0, 2048}), (std::vector<double>{0, 1024, 2048}));
    EXPECT_EQ(HistoryChartScale::speed().axisValues({-10, 2048}), (std::vector<double>{0, 1024, 2048}));
}

TEST(HistoryChartScale, PressureLevelNames)
{
    EXPECT_EQ(pressureLevelName(0), QStringLiteral("正常"));
    EXPECT_EQ(pressureLevelName(1), QStringLiteral("偏高"));
    EXPECT_EQ(pressureLevelName(2), QStringLiteral("紧张"));
    // Levels outside 0 to 2 fall back to 未知.
    EXPECT_EQ(pressureLevelName(3), QStringLiteral("未知"));
    EXPECT_EQ(pressureLevelName(-1), QStringLiteral("未知"));
}
