/*
 * Tests MenuBarPanel. Fixture builds a MacMonitor from fixture readings with manual executors and
 * a fake clock, turns the alert and history consumers into no-ops, and makes the GPU reader
 * switchable. tick() drives monitor ticks, runs queued work on both executors, processes events
 * and advances the clock by 1. Panels open through popupAt, and their parts are found by object
 * name. RecordingNavigator logs each navigation request together with the dashboard tab current at
 * that moment. The last test runs the whole app, so that a strip click opens the panel and the
 * alert button opens the settings window.
 */
#include "testing/ManualExecutor.h"
#include "testing/FakeClock.h"
#include "FixtureMonitor.h"
#include "TestEnvironment.h"

#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "ui/linux/MenuBarHost.h"
#include "ui/MenuBarPanel.h"
#include "ui/StatusStrip.h"
#include "ui/cards/ProcessRow.h"
#include "ui/panel/PanelWidgets.h"
#include "ui/settings/MacSettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using ui::MenuBarPanel;
using namespace ui::panel;

namespace {

// Records navigation instead of opening windows, so tests can compare the calls as strings.
struct RecordingNavigator : ui::PanelNavigator {
    MacMonitor* monitor = nullptr;
    QStringList calls;
    void openWindow(const QString& id) override
    {
        // With the tab at the moment of opening: the window must open on the tab asked for.
        calls << id + u' ' + QString::number(int(monitor->dashboardTab()));
    }
    void openAlertSettings() override { calls << QStringLiteral("alerts"); }
    void quit() override { calls << QStringLiteral("quit"); }
};

struct Fixture {
    std::shared_ptr<FixtureReadings> readings = std::make_shared<FixtureReadings>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    bool gpuPresent = true;
    std::unique_ptr<MacMonitor> monitor;
    RecordingNavigator navigator;
    QPointer<MenuBarPanel> panel;

    Fixture()
    {
        MonitorEnvironment env = fixtureMonitorEnvironment(readings, worker, utility);
        env.clock = &clock;
        // No-op consumers keep alert evaluation and history recording out of these panel tests.
        env.consumers.evaluateAlerts = [](MacMonitor&, std::optional<double>) {};
        env.consumers.recordHistory = [](MacMonitor&) {};
        auto r = readings;
        // Reads gpuPresent on every call, so a test can take the GPU away or bring it back between
        // ticks.
        env.readers.gpu = [this, r] {
            return gpuPresent ? std::optional<GPUReading>(GPUReading{r->gpu, {}, {}, 0}) : std::nullopt;
        };
        monitor = std::make_unique<MacMonitor>(std::move(env));
        navigator.monitor = monitor.get();
    }
    // panel is a QPointer, so it is null if the panel was already deleted, and then delete does
    // nothing.
    ~Fixture() { delete panel; }
    // Each step ticks the monitor, runs the jobs that tick queued on both executors, then
    // processes events twice. The second round picks up events posted while the first was handled.
    // Only then does the clock advance.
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
    MenuBarPanel& open()
    {
        panel = new MenuBarPanel(*monitor, navigator);
        // A zero-size rectangle serves as the anchor point to pop up at.
        panel->popupAt(QRect(400, 20, 0, 0));
        QApplication::processEvents();
        return *panel;
    }
    template <class T>
    T* child(const char* name) const
    {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    // isVisibleTo(panel) asks about the widget's own state inside the panel, whatever the panel
    // window's state on screen.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(panel); }
    QStringList rowTexts() const
    {
        // Each row becomes "title=value", in the order the rows are found.
        QStringList out;
        for (auto* row : child<QWidget>("rows")->findChildren<PanelRowView*>())
            out << row->row().title + u'=' + row->row().value;
        return out;
    }
};

}  // namespace

TEST(MenuBarPanel, FreshPanelShowsDashesAndTheNetworkOnly)
{
    Fixture f;
    MenuBarPanel& panel = f.open();
    EXPECT_EQ(panel.width(), 300);
    const PanelMeter& cpu = f.child<PanelMeterView>("cpuMeter")->meter();
    EXPECT_EQ(cpu.valueText(), "--");
    EXPECT_FALSE(cpu.detail.has_value());
    EXPECT_FALSE(f.shown("gpuMeter"));
    EXPECT_FALSE(f.shown("temperature"));
    EXPECT_FALSE(f.shown("topApps"));
    // Before any tick, only the network row is present.
    EXPECT_EQ(f.rowTexts(), QStringList{"网络=检测中"});

    // Readings arrive while the panel is open: it grows to show them and stays on the screen.
    const int freshHeight = panel.height();
    // Four ticks bring in CPU, GPU, temperature, process and row readings.
    f.tick(4);
    EXPECT_EQ(f.child<PanelMeterView>("cpuMeter")->meter().valueText(), "23%");
    EXPECT_TRUE(f.shown("gpuMeter"));
    EXPECT_EQ(f.child<PanelMeterView>("gpuMeter")->meter().detail, "显存占用 0 KB");
    EXPECT_TRUE(f.shown("temperature"));
    EXPECT_TRUE(f.shown("topApps"));
    EXPECT_EQ(f.child<QWidget>("topApps")->findChildren<ui::cards::ProcessRow*>().size(), 3);
    EXPECT_EQ(f.rowTexts(), (QStringList{"电池=82%", "整机功耗=14.3 W", "存储=可用 612.4 GB", "网络=检测中"}));
    EXPECT_GT(panel.height(), freshHeight);
    // The panel grew to exactly its size hint and stayed within the screen's available area.
    EXPECT_EQ(panel.height(), panel.sizeHint().height());
    EXPECT_TRUE(panel.screen()->availableGeometry().contains(panel.geometry()));
}

TEST(MenuBarPanel, NoGPUMeansNoMeterAndNoGap)
{
    Fixture f;
    f.gpuPresent = false;
    f.tick(2);
    f.open();
    EXPECT_FALSE(f.shown("gpuMeter"));
    const QRect memory = f.child<QWidget>("memoryMeter")->geometry();
    const QRect speeds = f.child<QWidget>("speeds")->geometry();
    // bottom() + 1 is the first pixel row below memoryMeter. A gap of exactly spacing shows the
    // hidden GPU meter takes no room.
    EXPECT_EQ(speeds.top(), memory.bottom() + 1 + MenuBarPanel::spacing);

    f.gpuPresent = true;
    f.tick();
    EXPECT_TRUE(f.shown("gpuMeter"));
    // Once shown, the GPU meter takes that same place below memory.
    EXPECT_EQ(f.child<QWidget>("gpuMeter")->geometry().top(), memory.bottom() + 1 + MenuBarPanel::spacing);
}

TEST(MenuBarPanel, ActionsSetTheTabBeforeOpeningTheDashboard)
{
    Fixture f;
    MenuBarPanel& panel = f.open();
    PanelButtons* buttons = panel.buttons();
    ASSERT_EQ(buttons->form(), ButtonForm::text);
    // Counts changed signals, to prove that repeating the current state emits none.
    QSignalSpy changes(f.monitor.get(), &MacMonitor::changed);

    buttons->button(PanelAction::openHistory)->click();
    EXPECT_EQ(f.monitor->dashboardTab(), DashboardTab::history);
    buttons->button(PanelAction::openDashboard)->click();
    EXPECT_EQ(f.monitor->dashboardTab(), DashboardTab::live);

    // The tab is already live from the click before, so this health-check click changes nothing.
    f.monitor->setShowingHealthCheck(true);
    changes.clear();
    buttons->button(PanelAction::openHealthCheck)->click();
    EXPECT_TRUE(f.monitor->showingHealthCheck());
    EXPECT_TRUE(changes.isEmpty()) << "an unchanged tab and sheet request are not written again";

    f.monitor->setShowingHealthCheck(false);
    // From another tab, the health-check action must switch to live as well as show the sheet.
    f.monitor->setDashboardTab(DashboardTab::speedTest);
    buttons->button(PanelAction::openHealthCheck)->click();
    EXPECT_TRUE(f.monitor->showingHealthCheck());
    EXPECT_EQ(f.monitor->dashboardTab(), DashboardTab::live);

    buttons->button(PanelAction::alertSettings)->click();
    buttons->button(PanelAction::quit)->click();
    const QString live = QString::number(int(DashboardTab::live)), history = QString::number(int(DashboardTab::history));
    // Each of the four open actions asks for the dashboard only after setting the tab: history
    // once, then live three times.
    EXPECT_EQ(f.navigator.calls, (QStringList{"dashboard " + history, "dashboard " + live, "dashboard " + live,
                                              "dashboard " + live, "alerts", "quit"}));
    // The buttons leave closing to the user.
    EXPECT_TRUE(panel.isVisible());
}

TEST(MenuBarPanel, LargerTextSwitchesTheButtonsToSymbols)
{
    Fixture f;
    MenuBarPanel& panel = f.open();
    PanelButtons* buttons = panel.buttons();
    EXPECT_EQ(buttons->width(), 272);
    EXPECT_LE(buttons->textFormWidth(), 272);
    EXPECT_EQ(buttons->button(PanelAction::openDashboard)->text(), "打开仪表盘");

    const QFont normal = buttons->font();
    QFont large = normal;
    // Doubling the pixel size pushes the text form wider than the 272 available, which switches
    // the buttons to icons.
    large.setPixelSize(normal.pixelSize() * 2);
    buttons->setFont(large);
    QApplication::processEvents();
    EXPECT_GT(buttons->textFormWidth(), 272);
    EXPECT_EQ(buttons->form(), ButtonForm::icon);
    QAbstractButton* dashboard = buttons->button(PanelAction::openDashboard);
    // In icon form the label moves to the tooltip, and the button stays visible.
    EXPECT_TRUE(dashboard->text().isEmpty());
    EXPECT_EQ(dashboard->toolTip(), "打开仪表盘");
    EXPECT_TRUE(dashboard->isVisibleTo(&panel));
    // The panel keeps its width; only the buttons change form.
    EXPECT_EQ(panel.width(), 300);

    // Restoring the font brings the text form back.
    buttons->setFont(normal);
    QApplication::processEvents();
    EXPECT_EQ(buttons->form(), ButtonForm::text);
    EXPECT_TRUE(buttons->button(PanelAction::openDashboard)->isVisibleTo(&panel));
}

TEST(MenuBarPanel, StripClickOpensThePanelUnderIt)
{
    auto readings = std::make_shared<FixtureReadings>();
    auto worker = std::make_shared<ManualExecutor>();
    platform::Settings settings(testenv::testPath(QStringLiteral(".conf")));
    // The app builds its monitor from this factory, with settings kept in a test file.
    BramblewickMacApp app(AppEnvironment{[&] { return fixtureMonitorEnvironment(readings, worker); }, &settings});
    ui::StatusStrip* strip = app.host()->strip();
    ASSERT_TRUE(strip && strip->isVisible());
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(5, 5));
    QPointer<MenuBarPanel> panel = app.panel();
    ASSERT_TRUE(panel && panel->isVisible());
    const QRect stripRect(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    // The panel's top is at or below the strip's bottom edge.
    EXPECT_GE(panel->y(), stripRect.bottom());
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(panel->geometry()));

    // Closed, it is gone; the next click makes a new one.
    panel->close();
    // Closing schedules the panel's deletion. Delivering DeferredDelete carries it out, so the
    // QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(5, 5));
    panel = app.panel();
    ASSERT_TRUE(panel && panel->isVisible());

    // "提醒设置" opens the settings window at its alerts.
    panel->buttons()->button(PanelAction::alertSettings)->click();
    QApplication::processEvents();
    ui::MacSettingsView* settingsWindow = app.settingsWindow();
    ASSERT_TRUE(settingsWindow && settingsWindow->isVisible());
    // A scroll position above 0 shows the window opened scrolled to its alerts section.
    EXPECT_GT(settingsWindow->findChild<QScrollArea*>()->verticalScrollBar()->value(), 0);
    // Deleted by hand so the window does not outlive the test.
    delete app.settingsWindow();
}
