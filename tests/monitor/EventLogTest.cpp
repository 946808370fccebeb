#include "monitor/HistoryStore.h"
#include "platform/Uuid.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace {

MacAlertEvent event(double at, AlertKind kind = AlertKind::cpu)
{
    MacAlertEvent e;
    e.id = platform::newUuid();
    e.kind = kind;
    e.triggeredAt = Date{at};
    e.observedDuration = 60;
    e.extreme = 0.95;
    e.threshold = 0.9;
    return e;
}

// The fixtures are dated against the fake clock's start, 700000000.
struct EventLog : ::testing::Test {
    platform::FakeClock clock;
    QString folder;

    void SetUp() override
    {
        folder = testenv::testPath();
        QDir().mkpath(folder);
    }

    QString eventPath() const { return folder + "/alert-events.json"; }

    QByteArray fileContent() const
    {
        QFile f(eventPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::vector<MacAlertEvent> onDisk() const
    {
        std::vector<MacAlertEvent> list;
        for (const QJsonValue& v : QJsonDocument::fromJson(fileContent()).array()) list.push_back(*eventFromJson(v));
        return list;
    }

    void install(const char* fixture)
    {
        ASSERT_TRUE(QFile::copy(testenv::fixtures() + "/history/" + fixture, eventPath()));
        QFile::setPermissions(eventPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
};

TEST_F(EventLog, NewestFirstAtMostAHundred)
{
    HistoryStore store(folder, clock, 4242);
    std::vector<MacAlertEvent> added;
    for (int i = 0; i < 101; ++i) {
        added.push_back(event(clock.now().seconds - 1000 + i));
        store.recordEvent(added.back());
    }
    ASSERT_EQ(store.events().size(), 100u);
    EXPECT_EQ(store.events().front(), added.back());
    EXPECT_EQ(store.events().back(), added[1]);  // the oldest went
    EXPECT_EQ(onDisk(), store.events());
    EXPECT_FALSE(store.eventSaveFailed());

    // Equal times keep the newer event in front.
    MacAlertEvent same = event(added.back().triggeredAt.seconds);
    store.recordEvent(same);
    EXPECT_EQ(store.events()[0], same);
    EXPECT_EQ(store.events()[1], added.back());
}

TEST(EventLogPrune, ExactlySevenDaysOldStays)
{
    const Date reference{700000000};
    auto kept = HistoryStore::pruneEvents({event(700000000 - 604800), event(700000000 - 604800.5), event(700000000)},
                                          reference);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].triggeredAt, reference);
    EXPECT_EQ(kept[1].triggeredAt, reference - 604800);
}

TEST_F(EventLog, LoadPrunesAndSavesOnlyWhenSomethingWent)
{
    install("events-mixed-ages.json");
    {
        HistoryStore store(folder, clock, 4242);
        ASSERT_EQ(store.events().size(), 2u);
        EXPECT_EQ(store.events()[0].topApp, QString("Compiler"));
        EXPECT_EQ(store.events()[1].kind, AlertKind::storage);
        EXPECT_EQ(onDisk(), store.events());
    }
    const QByteArray saved = fileContent();
    HistoryStore again(folder, clock, 4242);
    EXPECT_EQ(again.events().size(), 2u);
    EXPECT_EQ(fileContent(), saved);
}

TEST_F(EventLog, AnUnreadableLogStartsEmptyAndIsMovedAsideByTheFirstEvent)
{
    install("events-unknown-kind.json");
    const QByteArray before = fileContent();
    HistoryStore store(folder, clock, 4242);
    EXPECT_TRUE(store.events().empty());
    EXPECT_EQ(fileContent(), before);

    MacAlertEvent e = event(clock.now().seconds);
    store.recordEvent(e);
    EXPECT_EQ(onDisk(), std::vector<MacAlertEvent>{e});
    const QStringList aside = QDir(folder).entryList({"alert-events.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
}

TEST_F(EventLog, AFailedSaveIsFlaggedAndRetriedAtTheHourlyPrune)
{
    QDir().mkpath(eventPath() + "/inside");
    HistoryStore store(folder, clock, 4242);
    QSignalSpy flagged(&store, &HistoryStore::eventSaveFailedChanged);
    MacAlertEvent e = event(clock.now().seconds);
    store.recordEvent(e);
    EXPECT_TRUE(store.eventSaveFailed());
    EXPECT_EQ(store.events().size(), 1u);

    QDir(eventPath()).removeRecursively();
    clock.advance(3601);
    MinuteSample s;
    s.cpu = 0.1;
    s.memory = 0.1;
    store.recordTick(s);
    store.flushMinute(clock.now());  // nothing expired, but the last save failed
    EXPECT_FALSE(store.eventSaveFailed());
    EXPECT_EQ(onDisk(), std::vector<MacAlertEvent>{e});
    EXPECT_EQ(flagged.count(), 2);
}

TEST_F(EventLog, AnEventThatCannotBeWrittenKeepsThePreviousFile)
{
    HistoryStore store(folder, clock, 4242);
    MacAlertEvent good = event(clock.now().seconds);
    store.recordEvent(good);
    MacAlertEvent bad = event(clock.now().seconds);
    bad.cpuTemperature = NAN;
    store.recordEvent(bad);
    EXPECT_TRUE(store.eventSaveFailed());
    EXPECT_EQ(store.events().size(), 2u);
    EXPECT_EQ(onDisk(), std::vector<MacAlertEvent>{good});
    EXPECT_FALSE(fileContent().contains("null"));
}

TEST_F(EventLog, ClearEvents)
{
    HistoryStore store(folder, clock, 4242);
    EXPECT_TRUE(store.clearEvents());  // nothing saved yet
    store.recordEvent(event(clock.now().seconds));
    QFile::remove(eventPath());
    QDir().mkpath(eventPath() + "/inside");
    EXPECT_FALSE(store.clearEvents());
    EXPECT_EQ(store.events().size(), 1u);

    QDir(eventPath()).removeRecursively();
    store.recordEvent(event(clock.now().seconds));
    ASSERT_TRUE(QFile::exists(eventPath()));
    EXPECT_TRUE(store.clearEvents());
    EXPECT_TRUE(store.events().empty());
    EXPECT_FALSE(QFile::exists(eventPath()));
    EXPECT_FALSE(store.eventSaveFailed());
}

}  // namespace
