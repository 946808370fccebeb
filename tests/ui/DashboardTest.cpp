/*
 * Drives the whole app on made-up readings and checks the dashboard window, its tab commands and
 * sheets, the settings window and the menu bar label against the monitor's state. AppFixture wires
 * the app to fixture readings, two hand-run executors and a settings file of its own, and tick()
 * pushes one monitor pass all the way through to the widgets. Each test builds a fresh fixture, so
 * no tab, window or setting carries over from one test to the next. Tab commands are looked up as
 * actions named "tab-<key>" inside the dashboard window, so that window has to exist before they
 * can be found.
 */
#include "FixtureMonitor.h"
#include "TestEnvironment.h"

#include "app/BramblewickMacApp.h"
#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "ui/DashboardTabs.h"
#include "ui/MacDashboardView.h"
#include "ui/MenuBarLabel.h"
#include "ui/SegmentedControl.h"
#include "ui/health/HealthCheckBanner.h"
#include "ui/health/HealthReportPage.h"
#include "ui/settings/MacSettingsView.h"
#include "testing/ManualExecutor.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// C++ builds members in declaration order and destroys them in reverse, so the readings, executors
// and settings that app's environment refers to are built before it and outlive it.
struct AppFixture {
    std::shared_ptr<FixtureReadings> readings = std::make_shared<FixtureReadings>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    // A new random file name per fixture keeps each test's settings apart from every other test's.
    platform::Settings settings{testenv::scratchDir() + "/" + QUuid::createUuid().toString(QUuid::Id128) + ".conf"};
    // The suite runs on a private bus (dbus-run-session).
    BramblewickMacApp app{AppEnvironment{[this] { return fixtureMonitorEnvironment(readings, worker, utility); }, &settings,
                                         QDBusConnection::sessionBus()}};

    MacMonitor& monitor() { return app.monitor(); }
    // One step of the app without a timer: a monitor pass, then whatever is queued on the worker
    // and then the utility executor, then pending events, so readings have reached the monitor and
    // label by the time tick() returns.
    void tick()
    {
        monitor().tick();
        worker->runAll();
        utility->runAll();
        QCoreApplication::processEvents();
    }
    // Opens the dashboard first, since the actions live in that window; the result is null if no
    // action is named "tab-<key>".
    QAction* tabCommand(char key)
    {
        app.openWindow("dashboard");
        return app.dashboard()->findChild<QAction*>(QStringLiteral("tab-%1").arg(QChar(key)));
    }
};

// Counts the emissions whose first argument, a bit mask of changed fields, has the given bit set;
// masks 0b101 and 0b010 with field 0b001 count 1.
int changesOf(const QSignalSpy& spy, quint64 field)
{
    int n = 0;
    for (const auto& args : spy)
        if (args.at(0).toULongLong() & field) ++n;
    return n;
}

}  // namespace

// A tab command selects the tab at picker index key−1 (key 2 index 1, key 4 index 3, key 5 index
// 4), and triggering it while the window is hidden shows the window again.
TEST(Dashboard, TabCommandsFollowTheDisplayOrder)
{
    AppFixture f;
    QAction* history = f.tabCommand('2');
    ASSERT_NE(history, nullptr);
    f.app.dashboard()->hide();
    history->trigger();
    ui::MacDashboardView* window = f.app.dashboard();
    EXPECT_TRUE(window->isVisible());
    // 860×720, narrowed with its frame to a narrower screen (the offscreen one is 800 px wide).
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The width the frame adds to the client area; with an 800 px available width and a 10 px
    // frame the expected width is min(860, 790) = 790.
    const int frameWidth = window->frameGeometry().width() - window->width();
    EXPECT_EQ(window->size(), QSize(std::min(860, window->screen()->availableGeometry().width() - frameWidth), 720));
    EXPECT_EQ(window->minimumSize(), QSize(780, 560));
    EXPECT_EQ(window->windowTitle(), "霁岩");
    EXPECT_EQ(f.monitor().dashboardTab(), DashboardTab::history);
    EXPECT_EQ(window->tabPicker()->currentIndex(), 1);

    f.tabCommand('4')->trigger();
    EXPECT_EQ(f.monitor().dashboardTab(), DashboardTab::cabledInspection);
    EXPECT_EQ(window->tabPicker()->currentIndex(), 3);
    EXPECT_EQ(window->tabPicker()->title(3), "iPhone 检测");
    f.tabCommand('5')->trigger();
    EXPECT_EQ(f.monitor().dashboardTab(), DashboardTab::batteryLog);
    EXPECT_EQ(window->tabPicker()->title(5), "耳机聆听");
    EXPECT_EQ(window->tabPicker()->currentIndex(), 4);
    EXPECT_EQ(history->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
}

// Triggering the command of the tab already shown must emit no change carrying the dashboardTab
// bit; it only brings the window back.
TEST(Dashboard, CommandOfTheShownTabOnlyOpensTheWindow)
{
    AppFixture f;
    QAction* live = f.tabCommand('1');
    f.app.dashboard()->hide();
    QSignalSpy spy(&f.monitor(), &MacMonitor::changed);
    live->trigger();
    EXPECT_EQ(changesOf(spy, MacMonitor::Field::dashboardTab), 0);
    EXPECT_TRUE(f.app.dashboard()->isVisible());
}

TEST(Dashboard, OpeningAMinimisedOneKeepsItsState)
{
    struct Case {
        const char* name;
        // The state is set first and minimised is added on top, so reopening must restore exactly
        // this state.
        Qt::WindowStates state;  // when it was minimised
        char tabKey;  // opened by a tab command; 0: as the panel's button and a second start open it
    };
    const Case cases[] = {
        {"maximised", Qt::WindowMaximized, 0},
        {"full screen", Qt::WindowFullScreen, 0},
        {"normal", Qt::WindowNoState, 0},
        {"maximised, by a tab command", Qt::WindowMaximized, '2'},
        {"full screen, by a tab command", Qt::WindowFullScreen, '2'},
    };
    // A fresh fixture per case, so one case's window state cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        f.app.openWindow("dashboard");
        ui::MacDashboardView* window = f.app.dashboard();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->setWindowState(c.state);
        // QTRY_COMPARE polls, waiting for the window system to report the state before the next
        // step depends on it.
        QTRY_COMPARE(window->windowHandle()->windowStates(), c.state);
        window->setWindowState(c.state | Qt::WindowMinimized);
        QTRY_COMPARE(window->windowHandle()->windowStates(), c.state | Qt::WindowMinimized);
        if (c.tabKey) window->findChild<QAction*>(QStringLiteral("tab-%1").arg(QChar(c.tabKey)))->trigger();
        else f.app.openWindow("dashboard");
        EXPECT_TRUE(window->isVisible());
        // The active flag is masked out because reopening may activate the window; only the
        // maximised or full-screen part has to survive.
        EXPECT_EQ(window->windowState() & ~Qt::WindowActive, c.state);
        QTRY_COMPARE(window->windowHandle()->windowStates(), c.state);
    }
}

// Only the current tab's page exists: switching tabs deletes the old page, hiding drops the page,
// and showing builds a new one for the same tab.
TEST(Dashboard, PagesAreRebuiltAndBlackWhileHidden)
{
    AppFixture f;
    f.app.openWindow("dashboard");
    ui::MacDashboardView* window = f.app.dashboard();
    QPointer<QWidget> first = window->currentPage();
    ASSERT_TRUE(first);
    window->tabPicker()->setCurrentIndex(2);
    // The picked signal is emitted here by hand, after the index is set, so the view reacts as if
    // the tab had been picked.
    emit window->tabPicker()->picked(2);
    EXPECT_EQ(f.monitor().dashboardTab(), DashboardTab::speedTest);
    // QPointer clears itself when its widget is deleted, so false here means the first page was
    // destroyed.
    EXPECT_FALSE(first);  // the old page is gone
    window->setWindowVisible(false);
    EXPECT_EQ(window->currentPage(), nullptr);
    window->setWindowVisible(true);
    ASSERT_NE(window->currentPage(), nullptr);
    EXPECT_EQ(window->shownTab(), DashboardTab::speedTest);
}

// The sheet is driven by the monitor's flag in both directions: setting it opens the sheet, and
// rejecting the sheet writes false back.
TEST(Dashboard, HealthCheckSheetFollowsTheMonitor)
{
    AppFixture f;
    f.app.openWindow("dashboard");
    f.monitor().setShowingHealthCheck(true);
    QPointer<QDialog> sheet = f.app.dashboard()->healthCheckSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_GE(sheet->minimumWidth(), 520);
    sheet->reject();
    EXPECT_FALSE(f.monitor().showingHealthCheck());
}

TEST(SettingsWindow, OpensInTheMiddleAndMaximises)
{
    AppFixture f;
    f.app.openWindow("settings");
    ui::MacSettingsView* window = f.app.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    // Centred within 1 px, allowing for an odd difference between the frame and area widths.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - area.center().x()), 1);
    EXPECT_EQ(window->width(), 460);
    // Nothing holds it to one width, so it fills the screen; the form keeps its width, in the middle.
    window->showMaximized();
    QTRY_COMPARE(window->frameGeometry(), area);
    const QScrollArea* scroll = window->findChild<QScrollArea*>();
    const QWidget* form = scroll->widget();
    EXPECT_LE(form->width(), 460);
    EXPECT_LE(std::abs(form->geometry().center().x() - scroll->viewport()->rect().center().x()), 1);
    delete window;
}

// The dashboard is only built on demand: null until the first open request, which creates and
// shows it; a request carrying an id also switches to the history tab.
TEST(Dashboard, DashboardRequestOpensTheWindow)
{
    AppFixture f;
    EXPECT_EQ(f.app.dashboard(), nullptr);
    f.monitor().handleAlertOpen(std::nullopt);
    ASSERT_NE(f.app.dashboard(), nullptr);
    EXPECT_TRUE(f.app.dashboard()->isVisible());
    f.app.dashboard()->hide();
    f.monitor().handleAlertOpen(QUuid::createUuid());
    EXPECT_TRUE(f.app.dashboard()->isVisible());
    EXPECT_EQ(f.monitor().dashboardTab(), DashboardTab::history);
}

// The update sheet is found by its object name "update"; rejecting it clears the app's
// showingUpdate flag.
TEST(Dashboard, CheckForUpdatesOpensTheWindowAndTheSheet)
{
    AppFixture f;
    f.app.checkForUpdates();
    ASSERT_NE(f.app.dashboard(), nullptr);
    EXPECT_TRUE(f.app.dashboard()->isVisible());
    EXPECT_TRUE(f.app.showingUpdate());
    QDialog* sheet = f.app.dashboard()->findChild<QDialog*>("update");
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    EXPECT_FALSE(f.app.showingUpdate());
}

TEST(MenuBarLabel, FollowsReadingsAndSettings)
{
    AppFixture f;
    MenuBarLabel* label = f.app.label();
    const QString thin(QChar(0x2009));
    // Defaults, before any reading: the three default items, absent (the plain form keeps the
    // padding and drops each symbol with its thin space).
    EXPECT_EQ(menuBarLabelPlainText(label->labelText()), " --%   --%  --°");
    // Two ticks, so the label shows values the same way it would after a real sampler's second
    // pass.
    f.tick();
    f.tick();  // the CPU sampler needs two passes in real life; the fixture gives a value at once
    EXPECT_EQ(label->valueText(MenuBarItem{MenuBarItem::cpu}), "23%");
    EXPECT_EQ(label->valueText(MenuBarItem{MenuBarItem::memory}), "61%");
    EXPECT_EQ(label->valueText(MenuBarItem{MenuBarItem::temperature}), "52°");

    QSignalSpy spy(label, &MenuBarLabel::labelChanged);
    // Turning icons off emits exactly one labelChanged and collapses the label into a single text
    // run without symbols.
    f.settings.setValue("menubar.showIcons", false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(label->labelText(), (std::vector<LabelRun>{{"", "23%  61%  52°"}}));
    // Unknown and empty names are dropped from the list, so only battery and power remain, in that
    // order.
    f.settings.setValue("menubar.items", "battery,bogus,,power");
    EXPECT_EQ(label->labelText(), (std::vector<LabelRun>{{"", "82%  14W"}}));
    // An empty item list still leaves a lone cpu symbol with no text, so the label is never blank.
    f.settings.setValue("menubar.items", "");
    EXPECT_EQ(label->labelText(), (std::vector<LabelRun>{{"cpu", ""}}));
}

// The label opens the dashboard when the request count changes after it was built, not when it
// finds a count already raised.
TEST(MenuBarLabel, OpensTheDashboardOnlyOnAChangedRequest)
{
    AppFixture f;
    f.monitor().handleAlertOpen(std::nullopt);
    f.monitor().handleAlertOpen(std::nullopt);
    f.monitor().handleAlertOpen(std::nullopt);  // the request is now 3
    int opened = 0;
    MenuBarLabel late(f.monitor(), f.settings, [&] { ++opened; });
    EXPECT_EQ(opened, 0);  // a label that appears with the request already raised does nothing
    f.monitor().handleAlertOpen(std::nullopt);
    EXPECT_EQ(opened, 1);
}

// Two rounds show that the sheet opens again after Done has closed it once.
TEST(Dashboard, TheBannerOpensTheHealthCheckAndDoneClosesIt)
{
    AppFixture f;
    f.app.openWindow("dashboard");
    f.monitor().setDashboardTab(DashboardTab::live);
    ui::MacDashboardView* window = f.app.dashboard();
    auto* banner = window->findChild<ui::HealthCheckBanner*>();
    ASSERT_NE(banner, nullptr);
    for (int round = 0; round < 2; ++round) {
        // The click lands 10 px from the banner's right edge, halfway down.
        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(banner->width() - 10, banner->height() / 2));
        EXPECT_TRUE(f.monitor().showingHealthCheck());
        QPointer<QDialog> sheet = window->healthCheckSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_NE(sheet->findChild<ui::HealthReportPage*>(), nullptr);
        sheet->findChild<QPushButton*>(QStringLiteral("done"))->click();
        EXPECT_FALSE(f.monitor().showingHealthCheck());
    }
}
