#include "monitor/HistoryStore.h"
#include "platform/Uuid.h"
#include "TestEnvironment.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files the program can't read, as a user's disk may hold them: each must survive unchanged under
// another name once the program writes in its place.
struct Damaged {
    const char* name;
    std::function<void(const QString& path)> make;
};

void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct StoredFiles : ::testing::TestWithParam<Damaged> {
    platform::FakeClock clock;
    QString folder;

    void SetUp() override
    {
        folder = testenv::testPath();
        QDir().mkpath(folder);
    }

    QStringList aside(const QString& name) const { return QDir(folder).entryList({name + ".unreadable-*"}, QDir::Files | QDir::System); }
};

MacAlertEvent someEvent(double at)
{
    MacAlertEvent e;
    e.id = platform::newUuid();
    e.kind = AlertKind::cpu;
    e.triggeredAt = Date{at};
    e.observedDuration = 60;
    e.extreme = 0.95;
    e.threshold = 0.9;
    return e;
}

const QByteArray goodEvent =
    R"({"id":"00000000-0000-4000-8000-000000000001","kind":"cpu","triggeredAt":699999000,"observedDuration":60,"extreme":0.97,"threshold":0.9,"thermalLevel":0})";

using EventLogFiles = StoredFiles;

TEST_P(EventLogFiles, AnUnreadableLogIsMovedAsideByTheNextEvent)
{
    const QString path = folder + "/alert-events.json";
    GetParam().make(path);
    const QByteArray before = contentOf(path);

    HistoryStore store(folder, clock, 4242);
    EXPECT_TRUE(store.events().empty());
    const MacAlertEvent e = someEvent(clock.now().seconds);
    store.recordEvent(e);

    const QJsonArray saved = QJsonDocument::fromJson(contentOf(path)).array();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(*eventFromJson(saved.at(0)), e);
    const QStringList kept = aside("alert-events.json");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contentOf(folder + "/" + kept.first()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventLogFiles,
    ::testing::Values(
        Damaged{"CutJson", [](const QString& p) { write(p, "[" + goodEvent.left(60)); }},
        Damaged{"TopLevelObject", [](const QString& p) { write(p, goodEvent); }},
        Damaged{"OverTheCap",
                [](const QString& p) { write(p, "[" + goodEvent + "]" + QByteArray(4 * 1024 * 1024, ' ')); }},
        Damaged{"UnknownKind",
                [](const QString& p) { write(p, "[" + goodEvent + "," + QByteArray(goodEvent).replace("\"cpu\"", "\"fan\"") + "]"); }},
        Damaged{"BracedUuid", [](const QString& p) {
                    write(p, "[" + QByteArray(goodEvent).replace("\"00000000-0000-4000-8000-000000000001\"",
                                                                 "\"{00000000-0000-4000-8000-000000000001}\"") + "]");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

using HistoryFilesDamaged = StoredFiles;

// A cap the size of a few minutes of history, so the case over it stays small.
const HistoryStore::Limits kLimits{4 * 1024 * 1024, 4 * 1024 * 1024};

TEST_P(HistoryFilesDamaged, AFileWithNothingToLoadIsMovedAsideByTheNextMinute)
{
    const QString path = folder + "/history.jsonl";
    GetParam().make(path);
    const QByteArray before = contentOf(path);  // through a symlink: its target's bytes
    const bool link = QFileInfo(path).isSymLink();
    const QString target = link ? QFileInfo(path).symLinkTarget() : QString();

    HistoryStore store(folder, clock, 4242, kLimits);
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(contentOf(path), before);  // nothing written yet, nothing moved
    MinuteSample s;
    s.cpu = 0.3;
    s.memory = 0.5;
    store.recordTick(s);
    store.flushMinute(clock.now());

    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contentOf(path), *encodeHistoryLine(store.records().front()));
    const QStringList kept = QDir(folder).entryList({"history.jsonl.unreadable-*"}, QDir::Files | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contentOf(folder + "/" + kept.first()), before);
    if (link) {
        EXPECT_EQ(QFileInfo(folder + "/" + kept.first()).symLinkTarget(), target);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFilesDamaged,
    ::testing::Values(
        Damaged{"OnlyJunk", [](const QString& p) { write(p, QByteArray(2 * 1024 * 1024, 'x') + "\n"); }},
        Damaged{"OtherTimeFormat",
                [](const QString& p) {
                    QByteArray lines;
                    for (int i = 0; i < 5; ++i)
                        lines += "{\"time\":\"2023-03-0" + QByteArray::number(i + 1) + "T10:00:00Z\",\"cpu\":0.3}\n";
                    write(p, lines);
                }},
        Damaged{"Symlink",
                [](const QString& p) {
                    const QString other = p + "-somebody-elses";
                    write(other, "not a history line\n");
                    ASSERT_TRUE(QFile::link(other, p));
                }},
        Damaged{"OverTheCap",
                [](const QString& p) {
                    write(p, "{\"time\":699999000,\"cpu\":0.3,\"memory\":0.5}\n");
                    ASSERT_EQ(::truncate(QFile::encodeName(p).constData(), kLimits.history + 1), 0);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredFilesStart, TemporariesOfAKilledRewriteAreRemoved)
{
    const QString folder = testenv::testPath();
    QDir().mkpath(folder);
    write(folder + "/.history.jsonl.Ab12Cd", "half a rewrite");
    write(folder + "/.alert-events.json.Zz9Yy8", "[");
    write(folder + "/.history.jsonl.keep-me-longer-name", "not ours");
    platform::FakeClock clock;
    HistoryStore store(folder, clock, 4242);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{".history.jsonl.keep-me-longer-name"});
}

}  // namespace
