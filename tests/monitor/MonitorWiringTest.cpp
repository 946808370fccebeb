#include "MonitorTestSupport.h"
#include "TestEnvironment.h"

#include "platform/Settings.h"
#include "platform/Uuid.h"
#include "platform/notifications/Notifier.h"

#include <gtest/gtest.h>

using monitortest::FakeSystem;

namespace {

// Records what would reach the desktop, and what the event log held at that moment.
class LogCheckingNotifier : public platform::Notifier {
public:
    std::function<size_t()> eventsLogged;
    std::vector<platform::Notification> posts;
    std::vector<size_t> eventsAtPost;
    void post(const platform::Notification& n) override
    {
        posts.push_back(n);
        eventsAtPost.push_back(eventsLogged ? eventsLogged() : 0);
    }
};

struct Wired {
    FakeSystem sys;
    LogCheckingNotifier* notifier = nullptr;
    platform::Settings settings{testenv::scratchDir() + "/" + platform::uuidText(platform::newUuid()) + ".conf"};
    QString folder = testenv::scratchDir() + "/" + platform::uuidText(platform::newUuid());
    std::unique_ptr<MacMonitor> monitor;

    explicit Wired(std::optional<StorageReading> storage)
    {
        sys.storage = storage;
        MonitorEnvironment env = sys.environment();
        env.consumers = {};  // the monitor's own engine and store take every step
        env.consumers.makeAlerts = [this](const platform::Clock& clock) {
            auto n = std::make_unique<LogCheckingNotifier>();
            notifier = n.get();
            auto alerts = std::make_unique<MacAlerts>(settings, notifier, clock);
            n->setParent(alerts.get());
            n.release();
            return alerts;
        };
        env.consumers.makeHistory = [this](const platform::Clock& clock) { return std::make_unique<HistoryStore>(folder, clock); };
        monitor = std::make_unique<MacMonitor>(std::move(env));
        notifier->eventsLogged = [this] { return monitor->history().events().size(); };
        monitor->start();
    }
    void tick()
    {
        monitor->tick();
        sys.settle();
        sys.clock.advance(1);
    }
};

}  // namespace

TEST(MonitorWiring, AFiredAlertIsLoggedBeforeItIsPostedAndItsClickOpensTheEvent)
{
    Wired w(StorageReading{1000, 50, {}});  // 5 % free, below the default 10 %
    w.tick();                                // tick 0 reads storage
    ASSERT_EQ(w.monitor->history().events().size(), 1u);
    const MacAlertEvent event = w.monitor->history().events().front();
    EXPECT_EQ(event.kind, MacAlerts::Kind::storage);
    ASSERT_EQ(w.notifier->posts.size(), 1u);
    EXPECT_EQ(w.notifier->posts[0].identifier, "kestrova.storage");
    EXPECT_EQ(w.notifier->eventsAtPost[0], 1u);  // recorded first, then posted

    emit w.notifier->activated(w.notifier->posts[0].identifier, w.notifier->posts[0].userInfo);
    EXPECT_EQ(w.monitor->historyEventID(), event.id);
    EXPECT_EQ(w.monitor->dashboardTab(), DashboardTab::history);
    EXPECT_EQ(w.monitor->openDashboardRequest(), 1);
}

TEST(MonitorWiring, TicksFillTheMinuteHistory)
{
    Wired w(StorageReading{1000, 600, {}});
    for (int i = 0; i < 62; ++i) w.tick();
    ASSERT_EQ(w.monitor->history().records().size(), 1u);
    EXPECT_TRUE(w.notifier->posts.empty());
    EXPECT_TRUE(QFile::exists(w.folder + "/history.jsonl"));
}
