/*
 * Tests the live dashboard page and its cards against a MacMonitor fed by fixture readings.
 * Fixture builds the monitor from the fixture environment with a fake clock, no-op alert and
 * history consumers, and a GPU reader that can be switched on or off. tick drives whole sampling
 * cycles, so a test can put readings in place before or after it builds a page. The tests then
 * check chart and row heights, where cards sit in the grid, placeholder state, redraws after a
 * sensor refresh, and when the battery divider shows.
 */
#include "FixtureMonitor.h"

#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/LiveChart.h"
#include "ui/live/LiveCards.h"
#include "ui/live/MacDashboardContent.h"
#include "ui/live/RowList.h"
#include "ui/live/TemperatureCard.h"
#include "testing/FakeClock.h"
#include "testing/ManualExecutor.h"

#include <QApplication>
#include <QGridLayout>
#include <gtest/gtest.h>

using namespace ui::live;

namespace {

struct Fixture {
    // Shared with the GPU reader lambda below, so changing a field changes what later ticks
    // report.
    std::shared_ptr<FixtureReadings> readings = std::make_shared<FixtureReadings>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    bool gpuPresent = true;
    std::unique_ptr<MacMonitor> monitor;

    Fixture()
    {
        MonitorEnvironment env = fixtureMonitorEnvironment(readings, worker, utility);
        env.clock = &clock;
        // Alert evaluation and history recording become no-ops, so ticks only produce readings.
        env.consumers.evaluateAlerts = [](MacMonitor&, std::optional<double>) {};
        env.consumers.recordHistory = [](MacMonitor&) {};
        auto r = readings;
        // gpuPresent is read through the captured this on every call, so flipping it between ticks
        // adds or drops the GPU reading on the next tick.
        env.readers.gpu = [this, r] { return gpuPresent ? std::optional<GPUReading>(GPUReading{r->gpu, {}, {}, {}}) : std::nullopt; };
        monitor = std::make_unique<MacMonitor>(std::move(env));
    }
    // Each cycle follows a fixed order: the monitor tick queues work, both executors drain it, two
    // event passes let results arrive and widgets redraw, and the fake clock moves one step so the
    // next tick sees a later time.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            monitor->tick();
            worker->runAll();
            utility->runAll();
            QApplication::processEvents();
            QApplication::processEvents();
            clock.advance(1);
        }
    }
};

TEST(LivePage, ChartsGetTheirWholeHeight)
{
    Fixture f;
    // The readings exist before the page is built, so it starts with data.
    f.tick(8);
    MacDashboardContent page(*f.monitor);
    // At its size-hint height every child should get its preferred height; a chart shorter than
    // its layout's totalHeight rounded up fails, and the message names the chart's parent class.
    page.resize(1000, page.sizeHint().height());
    page.show();
    QApplication::processEvents();
    for (auto* chart : page.findChildren<ui::LiveChartView*>()) {
        if (!chart->isVisibleTo(&page)) continue;
        EXPECT_EQ(chart->height(), int(std::ceil(chart->chartLayout().totalHeight))) << chart->parentWidget()->metaObject()->className();
    }
    for (auto* row : page.findChildren<ui::InfoRow*>()) {
        if (!row->isVisibleTo(&page)) continue;
        EXPECT_GE(row->height(), row->sizeHint().height()) << row->label().toStdString();
    }
}

// With no GPU reading, network sits at (1, 0) and disk at (2, 1); with one, GPU takes (1, 0) and
// disk moves to row 3 across both columns; losing it restores the first arrangement.
TEST(LivePage, GridSwitchesWhenTheGPUReadingComesAndGoes)
{
    Fixture f;
    f.gpuPresent = false;
    f.tick(2);
    MacDashboardContent page(*f.monitor);
    // Returns the widget at a grid cell, or nullptr for an empty cell; a spanning widget is found
    // at every cell it covers.
    auto at = [&](int row, int column) {
        QLayoutItem* item = page.grid()->itemAtPosition(row, column);
        return item ? item->widget() : nullptr;
    };
    EXPECT_EQ(at(1, 0), page.card(LiveCard::network));
    EXPECT_EQ(at(2, 1), page.card(LiveCard::disk));
    EXPECT_FALSE(page.card(LiveCard::gpu)->isVisibleTo(&page));

    f.gpuPresent = true;
    f.tick();
    EXPECT_EQ(at(1, 0), page.card(LiveCard::gpu));
    EXPECT_EQ(at(3, 0), page.card(LiveCard::disk));
    EXPECT_EQ(at(3, 1), page.card(LiveCard::disk));  // across both columns
    EXPECT_TRUE(page.card(LiveCard::gpu)->isVisibleTo(&page));

    f.gpuPresent = false;
    f.tick();
    EXPECT_EQ(at(1, 0), page.card(LiveCard::network));
    EXPECT_FALSE(page.card(LiveCard::gpu)->isVisibleTo(&page));
}

TEST(LivePage, FreshPageShowsPlaceholders)
{
    Fixture f;
    MacDashboardContent page(*f.monitor);
    auto* cpu = static_cast<CpuCard*>(page.card(LiveCard::cpu));
    // Before any tick the CPU card has no reading to show.
    EXPECT_FALSE(cpu->model().hasReading);
    f.tick(2);
    EXPECT_TRUE(cpu->model().hasReading);
}

TEST(LivePage, TemperatureCardFollowsNewSensorReadings)
{
    Fixture f;
    f.tick(3);
    MacDashboardContent page(*f.monitor);
    auto* temperature = static_cast<TemperatureCard*>(page.card(LiveCard::temperature));
    const TemperatureCardModel before = temperature->model();
    // Only the sensors are refreshed and the worker drained, with no full tick, so the card must
    // follow a sensor reading on its own.
    f.readings->cpuTemperature = 85;
    f.monitor->refreshSensors();
    f.worker->runAll();
    QApplication::processEvents();  // the reading arrives
    QApplication::processEvents();  // the card redraws once for what arrived
    EXPECT_EQ(temperature->model().cpuValue, QStringLiteral("85°C"));
    EXPECT_NE(temperature->model().tint, before.tint);
}
}  // namespace

namespace {

TEST(LivePage, BatteryCardDrawsItsDividerOnlyWithTheSystemLoad)
{
    struct Case {
        std::optional<double> systemLoad;
        std::optional<double> battery;
        bool divider;
    };
    // The divider follows the system load alone: it shows whenever that value is present, with or
    // without a battery value.
    const Case cases[] = {
        {std::nullopt, 2.5, false},  // the battery-flow row alone
        {14.3, 2.5, true},
        {14.3, std::nullopt, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The Fixture's monitor is replaced with one whose power reader returns this case's system
        // load and battery, with the other fields empty.
        MonitorEnvironment env = fixtureMonitorEnvironment(f.readings, f.worker, f.utility);
        env.clock = &f.clock;
        env.consumers.evaluateAlerts = [](MacMonitor&, std::optional<double>) {};
        env.consumers.recordHistory = [](MacMonitor&) {};
        env.readers.power = [c] { return std::optional<MacPowerReading>(MacPowerReading{c.systemLoad, {}, c.battery, {}, {}}); };
        f.monitor = std::make_unique<MacMonitor>(std::move(env));
        f.tick(3);
        BatteryCard card(*f.monitor);
        card.resize(400, card.sizeHint().height());
        card.show();
        QApplication::processEvents();
        int shown = 0;
        // Counts visible dividers; each bool adds 0 or 1.
        for (auto* divider : card.findChildren<Divider*>()) shown += divider->isVisibleTo(&card);
        // The message prints -1 when the case has no system load.
        EXPECT_EQ(shown, c.divider ? 1 : 0) << c.systemLoad.value_or(-1);
    }
}

}  // namespace
