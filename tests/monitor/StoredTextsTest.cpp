#include "monitor/HistoryStore.h"
#include "platform/Uuid.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"
#include "testing/HostileTexts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// What a hand edit may put where a process's name belongs, and the one short line kept of it.
struct Hostile {
    const char* name;
    QString stored;
    QString kept;
};

const std::vector<Hostile>& hostileNames()
{
    static const std::vector<Hostile> cases{
        {"a letter under 300,000 accents", testing_texts::accentPile(), QString(QChar(QChar::ReplacementCharacter))},
        {"\"evil\" behind a direction override", testing_texts::reversedEvil(), QStringLiteral("evil")},
        {"300,000 letters", testing_texts::endlessName(), QString(256, u'x')},
    };
    return cases;
}

struct StoredTexts : ::testing::Test {
    platform::FakeClock clock;
    QString folder;

    void SetUp() override
    {
        folder = testenv::testPath();
        QDir().mkpath(folder);
    }

    QString path(const char* name) const { return folder + "/" + name; }

    void write(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray content(const char* name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    MacAlertEvent event(const std::optional<QString>& topApp, double ago = 60) const
    {
        MacAlertEvent e;
        e.id = platform::newUuid();
        e.kind = AlertKind::cpu;
        e.triggeredAt = clock.now() - ago;
        e.observedDuration = 60;
        e.extreme = 0.95;
        e.threshold = 0.9;
        e.topApp = topApp;
        return e;
    }

    // The file's own texts, read past the program's reader.
    QStringList topAppsInHistoryFile() const
    {
        QStringList names;
        for (const QByteArray& line : content("history.jsonl").split('\n'))
            if (!line.isEmpty()) names << QJsonDocument::fromJson(line).object().value("topApp").toString();
        return names;
    }
    QStringList topAppsInEventFile() const
    {
        QStringList names;
        for (const QJsonValue& v : QJsonDocument::fromJson(content("alert-events.json")).array())
            names << v.toObject().value("topApp").toString();
        return names;
    }
};

QStringList kept()
{
    QStringList names;
    for (const Hostile& h : hostileNames()) names << h.kept;
    return names;
}

TEST_F(StoredTexts, HostileNamesInTheEventLogComeBackAsShortCleanLinesAndAreWrittenSo)
{
    QJsonArray array;
    double ago = 60;
    for (const Hostile& h : hostileNames()) {
        QJsonObject o = *eventToJson(event(std::nullopt, ago += 60));
        o.insert("topApp", h.stored);
        array.append(o);
    }
    write("alert-events.json", QJsonDocument(array).toJson(QJsonDocument::Compact));

    HistoryStore store(folder, clock, 4242);
    ASSERT_EQ(store.events().size(), hostileNames().size());
    for (size_t i = 0; i < hostileNames().size(); ++i)
        EXPECT_EQ(store.events()[i].topApp, hostileNames()[i].kept) << hostileNames()[i].name;

    store.recordEvent(event(QStringLiteral("ffmpeg"), 30));
    EXPECT_EQ(topAppsInEventFile(), QStringList{"ffmpeg"} + kept());
}

TEST_F(StoredTexts, HostileNamesInTheHistoryComeBackAsShortCleanLinesAndTheFileIsRewritten)
{
    QByteArray lines;
    double ago = 600;
    for (const Hostile& h : hostileNames()) {
        HistoryRecord r;
        r.time = clock.now() - (ago -= 60);
        r.cpu = 0.5;
        r.topApp = h.stored;
        lines += *encodeHistoryLine(r);
    }
    write("history.jsonl", lines);

    HistoryStore store(folder, clock, 4242);
    ASSERT_EQ(store.records().size(), hostileNames().size());
    for (size_t i = 0; i < hostileNames().size(); ++i)
        EXPECT_EQ(store.records()[i].topApp, hostileNames()[i].kept) << hostileNames()[i].name;
    EXPECT_EQ(topAppsInHistoryFile(), kept());
}

TEST_F(StoredTexts, NamesAProcessGaveItselfAreKeptAndWrittenAsTheyReadBack)
{
    HistoryStore store(folder, clock, 4242);
    for (const Hostile& h : hostileNames()) {
        SCOPED_TRACE(h.name);
        store.recordEvent(event(h.stored));
        EXPECT_EQ(store.events().front().topApp, h.kept);

        MinuteSample s;
        s.cpu = 0.5;
        s.memory = 0.5;
        s.topApp = h.stored;
        s.topAppCPU = 0.4;
        store.recordTick(s);
        clock.advance(60);
        store.flushMinute(clock.now() - 60);
        EXPECT_EQ(store.records().back().topApp, h.kept);
    }
    QStringList newestFirst = kept();
    std::reverse(newestFirst.begin(), newestFirst.end());
    EXPECT_EQ(topAppsInEventFile(), newestFirst);
    EXPECT_EQ(topAppsInHistoryFile(), kept());
}

// A time no clock shows would never age out: such a line goes like any line the store can't read, and
// such an event makes the log unreadable like any broken event (the file stays as it is).
TEST_F(StoredTexts, TimesBeyondAnyClockAreUnreadable)
{
    HistoryRecord good;
    good.time = clock.now() - 120;
    good.cpu = 0.5;
    QByteArray lines = *encodeHistoryLine(good);
    for (const char* time : {"1e300", "-1e300", "252423993601", "-978307201"})
        lines += R"({"time":)" + QByteArray(time)
            + R"(,"cpu":0.5,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})" "\n";
    write("history.jsonl", lines);

    QJsonObject future = *eventToJson(event(std::nullopt));
    future.insert("triggeredAt", 1e300);
    const QByteArray events = QJsonDocument(QJsonArray{*eventToJson(event(std::nullopt)), future}).toJson();
    write("alert-events.json", events);

    HistoryStore store(folder, clock, 4242);
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records().front(), good);
    EXPECT_EQ(content("history.jsonl"), *encodeHistoryLine(good));
    EXPECT_TRUE(store.events().empty());
    EXPECT_EQ(content("alert-events.json"), events);
}

}  // namespace
