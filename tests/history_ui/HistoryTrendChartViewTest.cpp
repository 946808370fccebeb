#include "HistoryUiFixtures.h"
#include "history/HistoryChartSelection.h"
#include "ui/Theme.h"
#include "ui/history/HistoryTrendChartView.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace historyui;
using Hover = HistoryChartSelection::Hover;

namespace {

const Date start{800'000'000};

struct ChartFixture {
    HistoryChartSelection selection;
    std::unique_ptr<ui::HistoryTrendChartView> view;

    // Thirty minutes of CPU at 50 % with minutes 10 to 14 missing.
    explicit ChartFixture(bool expanded = false, std::optional<double> threshold = {})
    {
        auto records = minuteRecords(start, 30);
        records.erase(records.begin() + 10, records.begin() + 15);
        for (auto& r : records) r.peakTemperature = 60;
        HistoryChartContext c;
        c.points = std::make_shared<const std::vector<HistoryRecord>>(records);
        c.domain = {start, start + 29 * 60};
        c.selection = &selection;
        c.threshold = threshold;
        auto chart = threshold ? history::makeChart(QStringLiteral("峰值"), c, HistoryChartScale::number(QStringLiteral("°C")),
                                                    {{QStringLiteral("峰值"), Palette::yellow,
                                                      [](const HistoryRecord& r) { return r.peakTemperature; }}},
                                                    expanded)
                               : history::makeChart(QStringLiteral("CPU"), c, HistoryChartScale::percent(),
                                                    {{QStringLiteral("CPU"), Palette::green,
                                                      [](const HistoryRecord& r) -> std::optional<double> { return r.cpu; }}},
                                                    expanded);
        view = std::make_unique<ui::HistoryTrendChartView>(chart);
        view->resize(480, view->sizeHint().height());
        view->show();
    }
    QPoint at(Date t) const { return QPoint(int(std::lround(view->xOf(t))), int(view->plotArea().center().y())); }
};

bool near(QRgb pixel, const QColor& c, int tolerance = 40)
{
    return std::abs(qRed(pixel) - c.red()) < tolerance && std::abs(qGreen(pixel) - c.green()) < tolerance &&
           std::abs(qBlue(pixel) - c.blue()) < tolerance;
}

}  // namespace

TEST(HistoryTrendChartView, HoverFollowsRecordsAndLeavingIdles)
{
    ChartFixture f;
    QSignalSpy spy(&f.selection, &HistoryChartSelection::hoverChanged);
    QTest::mouseMove(f.view.get(), f.at(start + 120));
    EXPECT_EQ(f.selection.hover(), Hover::sample(start + 120));
    QTest::mouseMove(f.view.get(), f.at(start + 130));  // still the same record
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseMove(f.view.get(), f.at(start + 12 * 60));  // in the missing minutes
    EXPECT_EQ(f.selection.hover(), Hover::gap());
    QTest::mouseMove(f.view.get(), QPoint(int(f.view->plotArea().left()) - 6, int(f.view->plotArea().center().y())));
    EXPECT_EQ(f.selection.hover(), Hover::idle());  // over the value labels
    f.view->handleHover(f.at(start + 60));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.view.get(), &leave);
    EXPECT_EQ(f.selection.hover(), Hover::idle());
}

TEST(HistoryTrendChartView, ClicksPinUnpinAndIgnoreGaps)
{
    ChartFixture f;
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.at(start + 180));
    EXPECT_EQ(f.selection.pinned(), start + 180);
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.at(start + 12 * 60));
    EXPECT_EQ(f.selection.pinned(), start + 180);  // a gap keeps the pin
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.at(start + 180));
    EXPECT_EQ(f.selection.pinned(), std::nullopt);
}

TEST(HistoryTrendChartView, GapColumnsStayFreeOfTheSeries)
{
    ChartFixture f;
    const QImage image = f.view->grab().toImage();
    const QColor green = ui::color(Palette::green);
    const QRectF plot = f.view->plotArea();
    auto columnHasGreen = [&](Date t) {
        const int x = int(std::lround(f.view->xOf(t)));
        for (int y = int(plot.top()); y < int(plot.bottom()); ++y)
            if (near(image.pixel(x, y), green)) return true;
        return false;
    };
    EXPECT_TRUE(columnHasGreen(start + 5 * 60 + 30));
    EXPECT_FALSE(columnHasGreen(start + 12 * 60));
}

TEST(HistoryTrendChartView, ThresholdRowIsOrangeAndTheExpandedPlotIs208High)
{
    ChartFixture f(true, 70.0);
    EXPECT_EQ(f.view->plotFrame().height(), 208);
    const QImage image = f.view->grab().toImage();
    const auto& chart = f.view->chart();
    const QRectF plot = f.view->plotArea();
    const double y = plot.bottom() - plot.height() * (70 - chart.yDomain.lower) / (chart.yDomain.upper - chart.yDomain.lower);
    int orange = 0;
    for (int x = int(plot.left()); x < int(plot.right()); ++x)
        for (int dy : {-1, 0, 1})
            if (near(image.pixel(x, int(std::lround(y)) + dy), ui::color(Palette::orange))) {
                ++orange;
                break;
            }
    EXPECT_GT(orange, int(plot.width() / 4));  // dashed 3 on, 4 off
    ChartFixture small;
    EXPECT_EQ(small.view->plotFrame().height(), 140);
}
