/*
 * Tests for WindowVisibility, which turns a WindowState read from the attached widget into one
 * visible flag and a visibleChanged signal. Minimising or hiding takes effect at once. Being
 * covered only starts a HideTimer of hideDelayMs, and visibility drops when it fires, unless an
 * uncover cancelled it first. Tracker feeds the reader a WindowState the test sets and counts the
 * reads. FakeHideTimer lets the test fire the timer by hand or replay a stale fire. The last test
 * checks that the dashboard window drops its live page when minimised or closed and builds it
 * again on restore.
 */
#include "ui/WindowVisibility.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

using ui::WindowState;
using ui::WindowVisibility;

namespace {

struct FakeHideTimer final : ui::HideTimer {
    struct State {
        int starts = 0;
        bool armed = false;
        std::function<void()> fire;  // kept after stop, to play a late fire
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    void start(int ms, std::function<void()> f) override
    {
        // Every arm must use the class's own delay.
        EXPECT_EQ(ms, WindowVisibility::hideDelayMs);
        ++state->starts;
        state->armed = true;
        state->fire = std::move(f);
    }
    void stop() override { state->armed = false; }
};

struct Tracker {
    WindowState window;
    int reads = 0;
    std::shared_ptr<FakeHideTimer::State> timer;
    std::unique_ptr<WindowVisibility> visibility;
    QWidget widget;

    Tracker()
    {
        auto t = std::make_unique<FakeHideTimer>();
        timer = t->state;
        visibility = std::make_unique<WindowVisibility>(
            [this](QWidget*) {
                ++reads;
                return window;
            },
            std::move(t));
        visibility->attach(&widget);
    }
    void set(WindowState s)
    {
        window = s;
        visibility->update(false);
    }
    void fire()
    {
        // Disarms before calling, as a single-shot timer would, so the callback does not see its
        // own hide still pending.
        ASSERT_TRUE(timer->armed);
        timer->armed = false;
        timer->fire();
    }
};

const WindowState shown{true, false, true};
const WindowState covered{true, false, false};
const WindowState minimized{true, true, false};
const WindowState hidden{false, false, false};

TEST(WindowVisibility, MinimiseAndRestoreAtOnce)
{
    Tracker t;
    EXPECT_TRUE(t.visibility->isVisible());
    t.set(minimized);
    EXPECT_FALSE(t.visibility->isVisible());
    t.set(shown);
    EXPECT_TRUE(t.visibility->isVisible());
    t.set(hidden);
    EXPECT_FALSE(t.visibility->isVisible());
    EXPECT_EQ(t.timer->starts, 0);
}

TEST(WindowVisibility, CoveredHidesAfterTheDelay)
{
    Tracker t;
    t.set(covered);
    EXPECT_TRUE(t.visibility->isVisible());
    EXPECT_TRUE(t.visibility->hidePending());
    t.fire();
    EXPECT_FALSE(t.visibility->isVisible());
    // Covered while already not visible schedules nothing.
    t.set(covered);
    // starts is still 1 from the first cover, and nothing is armed.
    EXPECT_EQ(t.timer->starts, 1);
    EXPECT_FALSE(t.timer->armed);
}

TEST(WindowVisibility, UncoverCancelsAndCoverAgainStartsAfresh)
{
    Tracker t;
    t.set(covered);
    t.set(shown);
    EXPECT_FALSE(t.timer->armed);
    EXPECT_TRUE(t.visibility->isVisible());
    t.set(covered);
    // Uncovering stopped the first timer, so covering again starts a second one.
    EXPECT_EQ(t.timer->starts, 2);
    t.fire();
    EXPECT_FALSE(t.visibility->isVisible());
}

TEST(WindowVisibility, DoubleCoverKeepsTheFirstDeadline)
{
    Tracker t;
    t.set(covered);
    t.set(covered);
    // Covering twice keeps the pending hide rather than restarting it.
    EXPECT_EQ(t.timer->starts, 1);
    EXPECT_TRUE(t.timer->armed);
}

TEST(WindowVisibility, ALateFireAfterCancelIsIgnored)
{
    Tracker t;
    t.set(covered);
    auto late = t.timer->fire;
    t.set(shown);
    // The stale callback runs after the cancel; WindowVisibility must ignore it and stay visible.
    late();
    EXPECT_TRUE(t.visibility->isVisible());
}

TEST(WindowVisibility, ClosingHidesAtOnceEvenWhileStillOnScreen)
{
    Tracker t;
    QCloseEvent close;
    // The close event goes straight to the widget. Visibility drops although the state the reader
    // returns was never changed.
    QCoreApplication::sendEvent(&t.widget, &close);
    EXPECT_FALSE(t.visibility->isVisible());
    t.set(shown);
    EXPECT_TRUE(t.visibility->isVisible());
}

TEST(WindowVisibility, SameWindowTwiceChangesNothing)
{
    Tracker t;
    int reads = t.reads;
    t.visibility->attach(&t.widget);
    EXPECT_EQ(t.reads, reads);
    // A window that is gone is not looked at.
    QWidget other;
    t.visibility->attach(&other);
    // Attaching a different widget reads its state once.
    EXPECT_EQ(t.reads, reads + 1);
}

TEST(WindowVisibility, NotifiesOnlyOnChange)
{
    Tracker t;
    int changes = 0;
    QObject::connect(t.visibility.get(), &WindowVisibility::visibleChanged, [&](bool) { ++changes; });
    t.set(shown);
    t.set(minimized);
    t.set(hidden);
    t.set(shown);
    // shown to shown and minimized to hidden leave the flag unchanged. Only the minimise and the
    // final restore signal, giving 2.
    EXPECT_EQ(changes, 2);
}

}  // namespace

#include "FixtureMonitor.h"
#include "monitor/MacMonitor.h"
#include "ui/MacDashboardView.h"

namespace {

TEST(WindowVisibility, TheDashboardEndsItsPageWhenClosedOrMinimised)
{
    MacMonitor monitor(fixtureMonitorEnvironment(std::make_shared<FixtureReadings>()));
    int made = 0;
    ui::MacDashboardView::Commands commands;
    commands.pages[DashboardTab::live] = [&made](QWidget* parent) {
        ++made;
        return new QWidget(parent);
    };
    ui::MacDashboardView window(monitor, commands);
    window.show();
    ASSERT_NE(window.currentPage(), nullptr);
    // Minimising must end the page: currentPage becomes null once the queued window events are
    // processed.
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.currentPage(), nullptr);
    window.showNormal();
    QCoreApplication::processEvents();
    EXPECT_NE(window.currentPage(), nullptr);
    int before = made;
    window.close();
    EXPECT_EQ(window.currentPage(), nullptr);
    // Closing ends the page without any event processing and builds no new page.
    EXPECT_EQ(made, before);
}

}  // namespace
