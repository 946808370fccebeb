#include "monitor/MacAlerts.h"
#include "platform/Uuid.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

class RecordingNotifier : public platform::Notifier {
public:
    explicit RecordingNotifier(std::vector<QString>* order = nullptr) : order_(order) {}
    void post(const platform::Notification& n) override
    {
        posted.push_back(n);
        if (order_) order_->push_back(QStringLiteral("post"));
    }
    void open(const QString& identifier, const QVariantMap& userInfo) { emit activated(identifier, userInfo); }
    std::vector<platform::Notification> posted;

private:
    std::vector<QString>* order_;
};

QString settingsPath()
{
    return testenv::testPath(".conf");
}

ProcessUsage app(const QString& name, double cpu, uint64_t memory, int32_t pid)
{
    ProcessUsage p;
    p.id = name;
    p.name = name;
    p.cpu = cpu;
    p.memory = memory;
    p.processCount = 1;
    p.children = {ChildProcess{pid, name, cpu, memory, 1}};
    return p;
}

// One evaluation: how long after the previous one, what it sees, and any change to the settings
// made just before it.
struct Step {
    double after = 1;
    AlertSnapshot snapshot;
    std::function<void(platform::Settings&)> change;
};

struct Fired {
    int evaluation;  // 1-based
    AlertKind kind;
    bool operator==(const Fired&) const = default;
};

void PrintTo(const Fired& f, std::ostream* os) { *os << "#" << f.evaluation << " " << alertKindName(f.kind).toStdString(); }

AlertSnapshot cpuAt(double load)
{
    AlertSnapshot s;
    s.cpu = load;
    return s;
}

std::vector<Step> repeat(int n, const AlertSnapshot& s, double after = 1)
{
    return std::vector<Step>(size_t(n), Step{after, s, {}});
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Timeline {
    const char* name;
    std::function<std::vector<Step>()> steps;
    std::vector<Fired> fired;
};

void PrintTo(const Timeline& t, std::ostream* os) { *os << t.name; }

class AlertTimeline : public ::testing::TestWithParam<Timeline> {};

TEST_P(AlertTimeline, FiresExactlyWhenTheRulesSay)
{
    platform::Settings settings(settingsPath());
    platform::FakeClock clock;
    RecordingNotifier notifier;
    MacAlerts alerts(settings, &notifier, clock, 4242);
    std::vector<Fired> fired;
    int evaluation = 0;
    alerts.onEvent = [&](const MacAlertEvent& e) { fired.push_back({evaluation, e.kind}); };

    for (const Step& step : GetParam().steps()) {
        clock.advance(step.after);
        if (step.change) step.change(settings);
        ++evaluation;
        alerts.evaluate(step.snapshot, clock.now());
    }
    EXPECT_EQ(fired, GetParam().fired);
    EXPECT_EQ(notifier.posted.size(), fired.size());
}

const AlertSnapshot busy = cpuAt(0.95);
const AlertSnapshot calm = cpuAt(0.5);

AlertSnapshot pressure(int64_t level)
{
    AlertSnapshot s;
    s.memoryPressureLevel = level;
    return s;
}

AlertSnapshot storage(double free)
{
    AlertSnapshot s;
    s.storageFreeFraction = free;
    return s;
}

AlertSnapshot temperature(std::optional<double> celsius)
{
    AlertSnapshot s;
    s.cpuTemperature = celsius;
    return s;
}

AlertSnapshot thermal(int64_t level)
{
    AlertSnapshot s;
    s.thermalLevel = level;
    return s;
}

auto set(const char* key, QVariant value)
{
    return [key, value](platform::Settings& s) { s.setValue(QString::fromLatin1(key), value); };
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AlertTimeline,
    ::testing::Values(
        Timeline{"CpuFiresAtThe61stEvaluation", [] { return repeat(61, busy); }, {{61, AlertKind::cpu}}},
        Timeline{"CpuAtExactlyTheThresholdHolds", [] { return repeat(61, cpuAt(0.9)); }, {{61, AlertKind::cpu}}},
        Timeline{"ADipRestartsTheStretch", [] { return repeat(59, busy) + repeat(1, calm) + repeat(61, busy); },
                 {{121, AlertKind::cpu}}},
        Timeline{"AMissingValueRestartsTheStretch",
                 [] { return repeat(59, busy) + repeat(1, AlertSnapshot{}) + repeat(61, busy); }, {{121, AlertKind::cpu}}},
        Timeline{"ASixSecondStallRestartsTheStretch", [] { return repeat(30, busy) + repeat(1, busy, 6) + repeat(60, busy); },
                 {{91, AlertKind::cpu}}},
        Timeline{"AFiveSecondStallContinuesIt", [] { return repeat(30, busy) + repeat(1, busy, 5) + repeat(30, busy); },
                 {{57, AlertKind::cpu}}},
        Timeline{"AThresholdChangeRestartsTheStretch",
                 [] {
                     auto steps = repeat(30, busy) + repeat(61, busy);
                     steps[30].change = set("alerts.cpuThreshold", 80);
                     return steps;
                 },
                 {{91, AlertKind::cpu}}},
        Timeline{"ALongStretchFiresAgainOnlyAfterTheCooldown", [] { return repeat(3700, busy); },
                 {{61, AlertKind::cpu}, {1861, AlertKind::cpu}, {3661, AlertKind::cpu}}},
        Timeline{"GarbageThresholdNeverFires",
                 [] {
                     auto steps = repeat(100, cpuAt(1.0));
                     steps[0].change = set("alerts.cpuThreshold", "lots");
                     return steps;
                 },
                 {}},
        Timeline{"SwitchOffNeverFires",
                 [] {
                     auto steps = repeat(100, busy);
                     steps[0].change = set("alerts.cpu", false);
                     return steps;
                 },
                 {}},
        Timeline{"DisablingClearsObservations",
                 [] {
                     auto steps = repeat(40, busy) + repeat(1, busy) + repeat(61, busy);
                     steps[40].change = set("alerts.enabled", false);
                     steps[41].change = set("alerts.enabled", true);
                     return steps;
                 },
                 {{102, AlertKind::cpu}}},
        Timeline{"MemoryLevelTwoFiresAtThe31st", [] { return repeat(31, pressure(2)); }, {{31, AlertKind::memory}}},
        Timeline{"MemoryLevelOneNeverFires", [] { return repeat(100, pressure(1)); }, {}},
        Timeline{"StorageFiresAtOnceAndNotAgainWithinADay",
                 [] {
                     return repeat(1, storage(0.05)) + repeat(1, storage(0.5), 100) + repeat(1, storage(0.04)) +
                            repeat(1, storage(0.04), 86400 - 102) + repeat(1, storage(0.04));
                 },
                 {{1, AlertKind::storage}, {5, AlertKind::storage}}},
        Timeline{"ThermalFiresAtOnceAtLevelTwo", [] { return repeat(1, thermal(1)) + repeat(2, thermal(2)); },
                 {{2, AlertKind::thermal}}},
        Timeline{"TemperatureFiresAtThe31st", [] { return repeat(31, temperature(96.6)); },
                 {{31, AlertKind::temperature}}},
        Timeline{"AnAbsentTemperatureEndsTheStretch",
                 [] { return repeat(20, temperature(97)) + repeat(1, temperature(std::nullopt)) + repeat(31, temperature(97)); },
                 {{52, AlertKind::temperature}}},
        Timeline{"ANonFiniteValueEndsTheStretch",
                 [] { return repeat(20, temperature(97)) + repeat(1, temperature(NAN)) + repeat(31, temperature(97)); },
                 {{52, AlertKind::temperature}}},
        Timeline{"AClockThatWentBackFiresAgain",
                 [] { return repeat(1, storage(0.05)) + repeat(1, storage(0.05), -10); },
                 {{1, AlertKind::storage}, {2, AlertKind::storage}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlertRules : ::testing::Test {
    platform::Settings settings{settingsPath()};
    platform::FakeClock clock;
    std::vector<QString> order;
    RecordingNotifier notifier{&order};
    MacAlerts alerts{settings, &notifier, clock, 4242};
};

TEST_F(AlertRules, EventIsRecordedBeforeItsNotificationAndCarriesTheStretch)
{
    std::optional<MacAlertEvent> event;
    alerts.onEvent = [&](const MacAlertEvent& e) {
        event = e;
        order.push_back(QStringLiteral("event"));
    };
    AlertSnapshot s = busy;
    s.memoryUsedFraction = 0.5;
    s.thermalLevel = 1;
    s.topCPU = app("Compiler", 3.5, 1000, 77);
    for (int i = 0; i < 61; ++i) {
        clock.advance(1);
        s.cpu = i == 10 ? 0.99 : 0.95;
        alerts.evaluate(s, clock.now());
    }
    ASSERT_TRUE(event);
    EXPECT_EQ(order, (std::vector<QString>{"event", "post"}));
    EXPECT_EQ(event->kind, AlertKind::cpu);
    EXPECT_EQ(event->triggeredAt, clock.now());
    EXPECT_EQ(event->observedDuration, 60);
    EXPECT_EQ(event->extreme, 0.99);
    EXPECT_EQ(event->threshold, 0.9);
    EXPECT_EQ(event->cpu, 0.95);
    EXPECT_EQ(event->memoryUsedFraction, 0.5);
    EXPECT_EQ(event->thermalLevel, 1);
    EXPECT_EQ(event->topApp, QString("Compiler"));
    EXPECT_FALSE(event->memoryPressureLevel);

    ASSERT_EQ(notifier.posted.size(), 1u);
    const platform::Notification& n = notifier.posted[0];
    EXPECT_EQ(n.identifier, "kestrova.cpu");
    EXPECT_EQ(n.userInfo.value("kestrova.eventID").toString(), platform::uuidText(event->id));
    EXPECT_EQ(n.title, MacAlerts::cpuMessage(s, 0.9).title);
}

TEST_F(AlertRules, StorageKeepsTheSmallestValueAndBlamesNobody)
{
    std::vector<MacAlertEvent> events;
    alerts.onEvent = [&](const MacAlertEvent& e) { events.push_back(e); };
    // Every 5 s the stretch goes on; the second alert comes a day after the first.
    for (int i = 0; i <= 86400 / 5; ++i) {
        clock.advance(5);
        AlertSnapshot s = storage(i == 0 ? 0.08 : i == 1 ? 0.03 : 0.06);
        s.topCPU = app("Compiler", 1, 1, 77);
        alerts.evaluate(s, clock.now());
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].extreme, 0.08);
    EXPECT_EQ(events[1].extreme, 0.03);
    EXPECT_EQ(events[1].observedDuration, 86400);
    EXPECT_EQ(events[1].threshold, 0.1);
    EXPECT_FALSE(events[1].topApp);
}

TEST_F(AlertRules, ClickOpensTheEventOrJustTheDashboard)
{
    std::vector<std::optional<QUuid>> opened;
    alerts.onOpen = [&](const std::optional<QUuid>& id) { opened.push_back(id); };
    const QUuid id = platform::newUuid();
    notifier.open("kestrova.cpu", {{"kestrova.eventID", platform::uuidText(id)}});
    notifier.open("kestrova.cpu", {{"kestrova.eventID", "not-a-uuid"}});
    notifier.open("kestrova.cpu", {{"kestrova.eventID", 42}});
    notifier.open("kestrova.test", {});
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], id);
    EXPECT_FALSE(opened[1]);
    EXPECT_FALSE(opened[2]);
    EXPECT_FALSE(opened[3]);
}

TEST_F(AlertRules, DefaultsAreRegisteredButNotWritten)
{
    EXPECT_EQ(settings.doubleValue("alerts.cpuThreshold"), 90);
    EXPECT_EQ(settings.doubleValue("alerts.storageThreshold"), 10);
    EXPECT_EQ(settings.doubleValue("alerts.temperatureThreshold"), 95);
    for (const char* key : {"alerts.enabled", "alerts.cpu", "alerts.memory", "alerts.storage", "alerts.thermal",
                            "alerts.temperature", "alerts.accessory"}) {
        EXPECT_TRUE(settings.boolValue(key)) << key;
        EXPECT_FALSE(settings.contains(key)) << key;
    }
}

AccessoryBattery accessory(const QString& name, std::vector<double> levels)
{
    AccessoryBattery a;
    a.name = name;
    for (double l : levels) a.parts.push_back({std::nullopt, l});
    return a;
}

TEST_F(AlertRules, AccessoryWarnsOnceAndReArmsWhenCharged)
{
    struct Case {
        double level;
        bool warned;
    };
    const Case cases[] = {{0.10, true}, {0.05, false}, {0.20, false}, {0.35, false}, {0.12, true}, {0.149, false}};
    for (const Case& c : cases) {
        size_t before = notifier.posted.size();
        alerts.checkAccessories({accessory("Pods", {0.9, c.level})});
        EXPECT_EQ(notifier.posted.size() - before, c.warned ? 1u : 0u) << c.level;
    }
    ASSERT_FALSE(notifier.posted.empty());
    EXPECT_EQ(notifier.posted.back().identifier, "kestrova.accessory.Pods");
    EXPECT_TRUE(notifier.posted.back().userInfo.isEmpty());
}

TEST_F(AlertRules, AccessoriesReArmEvenWhileAlertsAreOff)
{
    alerts.checkAccessories({accessory("Mouse", {0.1})});
    settings.setValue("alerts.enabled", false);
    alerts.checkAccessories({accessory("Mouse", {0.4})});
    alerts.checkAccessories({accessory("Mouse", {0.1})});
    EXPECT_EQ(notifier.posted.size(), 1u);
    EXPECT_FALSE(alerts.lowAccessories().contains("Mouse"));
    settings.setValue("alerts.enabled", true);
    alerts.checkAccessories({accessory("Mouse", {0.1})});
    EXPECT_EQ(notifier.posted.size(), 2u);

    // Missing from a list, an accessory keeps its state; without parts it is re-armed.
    alerts.checkAccessories({accessory("Keyboard", {0.5})});
    alerts.checkAccessories({accessory("Mouse", {0.1})});
    EXPECT_EQ(notifier.posted.size(), 2u);
    alerts.checkAccessories({accessory("Mouse", {})});
    EXPECT_FALSE(alerts.lowAccessories().contains("Mouse"));
}

TEST_F(AlertRules, TestNotification)
{
    alerts.sendTestNotification();
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0], (platform::Notification{"kestrova.test", QString::fromUtf8("霁岩提醒已开启"),
                                                          QString::fromUtf8("当 CPU、内存、存储或温度出现异常时，会在这里提醒你。"),
                                                          {}}));
}

// The snapshot the monitor's readings give.
TEST(AlertSnapshotTest, FreshSamplesOnlyAndNeverThisProgram)
{
    const Date now{1000};
    AlertReadings r;
    r.cpu = 0.4;
    r.memory = MemoryReading{1000, 250, 0, 0, 0, 0, 0};
    r.pressure.memoryFreePercent = 9;
    r.storage = StorageReading{1000, 34, std::nullopt};
    r.thermalState = 2;
    r.sensors = SensorReading{TemperatureGroup{60, 96.6}, std::nullopt, std::nullopt, std::nullopt, {}};
    r.topByCPU = {app("Kestrova", 0.9, 10, 4242), app("Idle", 0, 10, 5), app("Compiler", 0.5, 10, 6)};
    r.topByMemory = {app("Compiler", 0.5, 0, 6), app("Browser", 0.1, 500, 7)};

    struct Case {
        double sampleAge;  // seconds before now for both samples
        bool fresh;
    };
    for (Case c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{-1, false}}) {
        r.sensorSampleTime = now - c.sampleAge;
        r.processSampleTime = now - c.sampleAge;
        AlertSnapshot s = makeAlertSnapshot(r, now, 4242);
        EXPECT_EQ(s.cpu, 0.4);
        EXPECT_EQ(s.memoryUsedFraction, 0.25);
        EXPECT_EQ(s.memoryPressureLevel, 2);
        EXPECT_DOUBLE_EQ(*s.storageFreeFraction, 0.034);
        EXPECT_EQ(s.thermalLevel, 2);
        if (c.fresh) {
            EXPECT_EQ(s.cpuTemperature, 96.6) << c.sampleAge;  // the hottest sensor, not the mean
            ASSERT_TRUE(s.topCPU);
            EXPECT_EQ(s.topCPU->name, "Compiler");
            ASSERT_TRUE(s.topMemory);
            EXPECT_EQ(s.topMemory->name, "Browser");
        } else {
            EXPECT_FALSE(s.cpuTemperature) << c.sampleAge;
            EXPECT_FALSE(s.topCPU);
            EXPECT_FALSE(s.topMemory);
        }
    }

    r.sensorSampleTime.reset();
    r.memory = MemoryReading{};
    r.pressure.memoryFreePercent.reset();
    r.thermalState = 7;
    AlertSnapshot s = makeAlertSnapshot(r, now, 4242);
    EXPECT_FALSE(s.cpuTemperature);
    EXPECT_EQ(s.memoryUsedFraction, 0.0);
    EXPECT_FALSE(s.memoryPressureLevel);
    EXPECT_EQ(s.thermalLevel, 0);
}

}  // namespace
