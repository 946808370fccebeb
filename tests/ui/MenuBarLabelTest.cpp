/*
 * Checks when a MenuBarLabel tied to a MacMonitor over a fake system hears about changes: a tick
 * emits a single changed signal carrying every changed field bit and a single label update, while
 * writes made between ticks each emit their own notice at once. LabelFixture stores the item list
 * before building the label, then ticks once so that later ticks have an earlier sample to compare
 * with.
 */
#include "TestEnvironment.h"
#include "monitor/MonitorTestSupport.h"

#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "ui/MenuBarLabel.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using F = MacMonitor::Field;

struct LabelFixture {
    monitortest::FakeSystem sys;
    platform::Settings settings{testenv::scratchDir() + "/" + QUuid::createUuid().toString(QUuid::Id128) + ".conf"};
    MacMonitor monitor{sys.environment()};
    std::unique_ptr<MenuBarLabel> label;

    LabelFixture()
    {
        // The items are written before the label is built, so the label reads cpu, memory and
        // network from its first text.
        settings.setValue(QString::fromLatin1(kMenuBarItemsKey), QStringLiteral("cpu,memory,network"));
        label = std::make_unique<MenuBarLabel>(monitor, settings, [] {});
        monitor.tick();  // primes the CPU and network samplers
    }
};

}  // namespace

// A tick that changes every reading the label shows reaches it, and the host, once and whole.
TEST(MenuBarLabelTick, OneNoticeAndOneLabelUpdatePerTick)
{
    LabelFixture f;
    f.sys.cpu->total = 0.5;
    f.sys.memory->used = 700;
    f.sys.network->wifiDown = 4096;
    QSignalSpy notices(&f.monitor, &MacMonitor::changed);
    QSignalSpy updates(f.label.get(), &MenuBarLabel::labelChanged);

    // CPU, memory and network all change in this one tick, yet each spy must record exactly one
    // emission.
    f.monitor.tick();

    ASSERT_EQ(notices.count(), 1);
    const quint64 fields = notices.at(0).at(0).toULongLong();
    for (quint64 field : {F::cpu, F::cpuHistory, F::memory, F::memoryHistory, F::network, F::downHistory, F::tickCount})
        EXPECT_TRUE(fields & field) << field;
    EXPECT_EQ(updates.count(), 1);
    EXPECT_TRUE(menuBarLabelPlainText(f.label->labelText()).contains(QStringLiteral("50%")));
}

// Writes made between ticks are announced at once, each on its own.
TEST(MenuBarLabelTick, WritesOutsideATickAnnounceAtOnce)
{
    LabelFixture f;
    QSignalSpy notices(&f.monitor, &MacMonitor::changed);
    // Outside a tick each write is announced alone, carrying only its own field bit.
    f.monitor.setDashboardTab(DashboardTab::history);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toULongLong(), quint64(F::dashboardTab));
    f.monitor.handleAlertOpen(std::nullopt);
    ASSERT_EQ(notices.count(), 2);
    EXPECT_EQ(notices.at(1).at(0).toULongLong(), quint64(F::openDashboardRequest));
}
