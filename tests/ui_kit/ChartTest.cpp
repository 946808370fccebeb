#include "ui/Theme.h"
#include "ui/kit/ChartKit.h"
#include "ui/kit/LiveChart.h"
#include "ui/kit/NiceScale.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

std::vector<Sample> series(std::initializer_list<double> values, double lastDate = 1000, double spacing = 1)
{
    std::vector<Sample> out;
    double date = lastDate - spacing * double(values.size() - 1);
    long long id = 0;
    for (double v : values) {
        out.push_back({id++, v, Date{date}});
        date += spacing;
    }
    return out;
}

struct ScaleCase {
    const char* name;
    std::vector<double> values;
    double floor, base, top;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class NiceScaleTable : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(NiceScaleTable, Top)
{
    const auto& c = GetParam();
    std::vector<Sample> samples;
    for (double v : c.values) samples.push_back({0, v, Date{}});
    EXPECT_DOUBLE_EQ(niceScale(samples, c.floor, c.base).top, c.top);
}

const double nan = std::nan("");
const double inf = INFINITY;

INSTANTIATE_TEST_SUITE_P(
    Table, NiceScaleTable,
    ::testing::Values(ScaleCase{"percentOf37", {12, 37}, 1, 1, 50}, ScaleCase{"belowTheFloor", {0.5}, 1, 1, 1},
                      ScaleCase{"zerosInBytes", {0, 0}, 1024, 1024, 1024}, ScaleCase{"noSamples", {}, 1024, 1024, 1024},
                      ScaleCase{"megabytes", {3'000'000}, 1024, 1024, 5'242'880},
                      ScaleCase{"kilobytes", {153'600}, 1024, 1024, 204'800},
                      ScaleCase{"nanFloorUsesTheSamples", {37}, nan, 1, 50},
                      ScaleCase{"nanFloorAndNothing", {}, nan, 1024, 0},
                      ScaleCase{"nonFiniteIgnored", {nan, inf, -inf, 37}, 1, 1, 50},
                      ScaleCase{"neverPastGigabytes", {5e13}, 1024, 1024, 1e5 * 1073741824.0}),
    [](const auto& info) { return std::string(info.param.name); });

LiveChart oneTrace(std::vector<Sample> samples, double top = 1, double bottom = 0)
{
    LiveChart c;
    c.traces = {{std::move(samples), Qt::green}};
    c.top = top;
    c.bottom = bottom;
    c.height = 64;
    c.timeWindow = 60;
    return c;
}

// Canvas 114 × 64: the plot is 7…107 across and 7…57 down.
const QRectF canvas(0, 0, 114, 64);

TEST(LiveChartGeometry, AgeMapsAcrossTheWindow)
{
    auto samples = series({0.5});
    samples.insert(samples.begin(), {{1, 0.25, Date{1000 - 60}}, {2, 1, Date{1000 - 61}}});
    std::swap(samples[0], samples[1]);  // oldest first: 61 s, 60 s, newest
    const auto g = liveChartGeometry(oneTrace(samples), canvas);
    ASSERT_EQ(g.traces.size(), 1u);
    const QPolygonF& pts = g.traces[0].points;
    ASSERT_EQ(pts.size(), 2);  // the sample 61 s old falls off the left edge
    EXPECT_DOUBLE_EQ(pts[0].x(), 7);
    EXPECT_DOUBLE_EQ(pts[0].y(), 57 - 50 * 0.25);
    EXPECT_DOUBLE_EQ(pts[1].x(), 107);
    EXPECT_DOUBLE_EQ(pts[1].y(), 32);
}

TEST(LiveChartGeometry, ValuesOutsideTheScaleRunAlongTheEdges)
{
    const auto g = liveChartGeometry(oneTrace(series({-3, 7})), canvas);
    const QPolygonF& pts = g.traces[0].points;
    EXPECT_DOUBLE_EQ(pts[0].y(), 57);
    EXPECT_DOUBLE_EQ(pts[1].y(), 7);
}

TEST(LiveChartGeometry, TopEqualToBottom)
{
    const auto g = liveChartGeometry(oneTrace(series({5, 5.001}), 5, 5), canvas);
    const QPolygonF& pts = g.traces[0].points;
    EXPECT_DOUBLE_EQ(pts[0].y(), 57);
    EXPECT_DOUBLE_EQ(pts[1].y(), 7);
}

TEST(LiveChartGeometry, NonFiniteSamplesLeaveNoGap)
{
    const auto g = liveChartGeometry(oneTrace(series({0.1, nan, 0.3, inf})), canvas);
    const auto& t = g.traces[0];
    ASSERT_EQ(t.points.size(), 2);
    EXPECT_TRUE(t.fillsArea);
    // The newest finite sample is one second old: the line ends short of the right edge.
    EXPECT_DOUBLE_EQ(t.points[1].x(), 107 - 100.0 / 60);
}

TEST(LiveChartGeometry, SingleSampleIsADotOnly)
{
    LiveChart c = oneTrace(series({0.4}));
    c.traces.push_back({series({0.2}, 990), Qt::blue});
    const auto g = liveChartGeometry(c, canvas);
    ASSERT_EQ(g.traces.size(), 2u);
    EXPECT_FALSE(g.traces[0].fillsArea);
    ASSERT_TRUE(g.traces[0].endDot);
    EXPECT_DOUBLE_EQ(g.traces[0].endDot->x(), 107);
    // The secondary trace is placed by the common newest date: 10 s older, left of the edge.
    ASSERT_TRUE(g.traces[1].endDot);
    EXPECT_DOUBLE_EQ(g.traces[1].endDot->x(), 107 - 100.0 / 6);
}

TEST(LiveChartGeometry, SecondaryWithSeveralPointsHasNoDot)
{
    LiveChart c = oneTrace(series({0.4, 0.5}));
    c.traces.push_back({series({0.2, 0.3}), Qt::blue});
    const auto g = liveChartGeometry(c, canvas);
    EXPECT_FALSE(g.traces[1].endDot);
    EXPECT_FALSE(g.traces[1].fillsArea);
}

TEST(LiveChartGeometry, EmptyTracesDrawOnlyTheGrid)
{
    const auto g = liveChartGeometry(oneTrace({}), canvas);
    EXPECT_TRUE(g.traces.empty());
    EXPECT_EQ(g.gridYs, (std::vector<double>{7, 32, 57}));
    EXPECT_EQ(g.gridXs.size(), 4u);
    EXPECT_TRUE(liveChartGeometry(oneTrace(series({1})), QRectF(0, 0, 14, 64)).drawsNothing());
}

TEST(LiveChartLayout, ThroughputOfZeros)
{
    ThroughputChart t{series({0, 0}), series({0, 0}), 60};
    const auto l = liveChartLayout(t.chart(), 400);
    ASSERT_TRUE(l.showsScale);
    EXPECT_EQ(l.scaleTexts[0], QStringLiteral("1.0 KB/s"));
    EXPECT_EQ(l.scaleTexts[1], QStringLiteral("512 B/s"));
    EXPECT_EQ(l.scaleTexts[2], QStringLiteral("0 B/s"));
    EXPECT_GE(l.scale.width(), 58);
    EXPECT_DOUBLE_EQ(l.canvas.height(), 64);
}

TEST(LiveChartLayout, PercentScaleOnlyForAMaximumOfOne)
{
    auto l = liveChartLayout(Sparkline{series({0.3}), Qt::green, 1.0, 0, 64, 60, {}}.chart(), 300);
    ASSERT_TRUE(l.showsScale);
    EXPECT_EQ(l.scaleTexts, (std::array<QString, 3>{"100%", "50%", "0%"}));
    l = liveChartLayout(Sparkline{series({30}), Qt::green, 110.0, 0, 64, 60, {}}.chart(), 300);
    EXPECT_FALSE(l.showsScale);
    EXPECT_DOUBLE_EQ(l.canvas.width(), 300);
}

TEST(LiveChartLayout, LowChartHasNoTextsAtAll)
{
    const auto l = liveChartLayout(Sparkline{{}, Qt::green, 1.0, 0, 40, 60, {}}.chart(), 300);
    EXPECT_FALSE(l.showsScale);
    EXPECT_FALSE(l.showsTimeRow);
    EXPECT_FALSE(l.showsPlaceholder);
    EXPECT_DOUBLE_EQ(l.totalHeight, 40);
}

TEST(LiveChartLayout, TimeRowAndPlaceholder)
{
    const auto l = liveChartLayout(Sparkline{{}, Qt::green, 1.0, 0, 64, 60, {}}.chart(), 300);
    EXPECT_TRUE(l.showsPlaceholder);
    ASSERT_TRUE(l.showsTimeRow);
    EXPECT_EQ(l.timeAgoText, QStringLiteral("60 秒前"));
    EXPECT_GT(l.totalHeight, 64);
    EXPECT_DOUBLE_EQ(l.timeRow.left(), 7);
}

TEST(LiveChartLayout, AccessibilityTextSizeHidesTimeRowAndScale)
{
    LiveChart c = Sparkline{series({0.5}), Qt::green, 1.0, 0, 64, 60, {}}.chart();
    c.accessibilityTextSize = true;
    const auto l = liveChartLayout(c, 300);
    EXPECT_FALSE(l.showsScale);
    EXPECT_FALSE(l.showsTimeRow);
    EXPECT_DOUBLE_EQ(l.canvas.height(), 64);
}

TEST(LiveChartPixels, PrimaryEndDotAtThePlotsRightEdge)
{
    const LiveChart c = oneTrace(series({0.2, 0.5}));
    const LiveChartLayout l = liveChartLayout(c, 114);
    QImage image(114, int(l.totalHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    paintLiveChart(p, c, l);
    p.end();
    const QColor dot = image.pixelColor(107, 32);
    EXPECT_GT(dot.green(), 200);
    EXPECT_LT(dot.red(), 60);
    // Right of the dot's radius the canvas is dark again.
    EXPECT_LT(image.pixelColor(111, 32).green(), 60);
}

// On a high-density screen the trace lands where it does on an ordinary one, pixel for pixel
// scaled: a level line at the plot's middle, the area below it and nothing above.
TEST(LiveChartPixels, TraceFollowsTheDevicePixelRatio)
{
    std::vector<double> values(61, 0.5);
    std::vector<Sample> samples;
    for (size_t i = 0; i < values.size(); ++i) samples.push_back({(long long)i, values[i], Date{940.0 + double(i)}});
    const LiveChart c = oneTrace(samples);
    const LiveChartLayout l = liveChartLayout(c, 114);
    for (const double ratio : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        QImage image(int(114 * ratio), int(l.totalHeight * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter p(&image);
        paintLiveChart(p, c, l);
        p.end();
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        EXPECT_GT(at(57, 32).green(), 200);
        EXPECT_GT(at(57, 45).green(), 10);
        EXPECT_LT(at(57, 45).green(), 120);
        EXPECT_LT(at(57, 20).green(), 10);
        EXPECT_GT(at(107, 32).green(), 200);
        EXPECT_LT(at(111, 32).green(), 60);
    }
}

TEST(ChartKit, MappingBothWays)
{
    chart::PlotMapping m{QRectF(10, 10, 100, 50), 0, 200, 0, 10};
    EXPECT_DOUBLE_EQ(m.x(100), 60);
    EXPECT_DOUBLE_EQ(m.y(10), 10);
    EXPECT_DOUBLE_EQ(m.xValue(60), 100);
    EXPECT_DOUBLE_EQ(m.yValue(60), 0);
    chart::PlotMapping flat{QRectF(10, 10, 100, 50), 5, 5, 3, 3};
    EXPECT_DOUBLE_EQ(flat.x(5), 10);
    EXPECT_DOUBLE_EQ(flat.y(3), 60);
}

TEST(ChartKit, StepsAndTicks)
{
    const QPolygonF steps = chart::stepPoints(QPolygonF{{0, 5}, {10, 2}});
    EXPECT_EQ(steps, (QPolygonF{{0, 5}, {10, 5}, {10, 2}}));
    EXPECT_EQ(chart::niceTicks(0, 100, 4), (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(chart::niceTicks(0.3, 1.1, 4), (std::vector<double>{0.4, 0.6, 0.8, 1.0}));
    EXPECT_TRUE(chart::niceTicks(1, 1, 3).empty());
    EXPECT_NEAR(chart::dotDiameterForArea(22), 5.29, 0.01);
}

}  // namespace
