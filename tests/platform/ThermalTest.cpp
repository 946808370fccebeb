#include "FixtureTree.h"
#include "platform/ThermalState.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using platformtest::makeTree;

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// One zone at `temp` m°C with the given trips.
Entries zone(int index, QByteArray temp, std::vector<std::pair<QByteArray, QByteArray>> trips, QByteArray mode = "enabled")
{
    const QString dir = QStringLiteral("/sys/class/thermal/thermal_zone%1/").arg(index);
    Entries e{{dir + "type", "x86_pkg_temp\n"}, {dir + "mode", mode + "\n"}};
    if (!temp.isEmpty()) e.push_back({dir + "temp", temp + "\n"});
    for (size_t i = 0; i < trips.size(); ++i) {
        e.push_back({dir + QStringLiteral("trip_point_%1_type").arg(i), trips[i].first + "\n"});
        e.push_back({dir + QStringLiteral("trip_point_%1_temp").arg(i), trips[i].second + "\n"});
    }
    return e;
}

Entries operator+(Entries a, const Entries& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::pair<QByteArray, QByteArray>> laptopTrips = {
    {"active", "60000"}, {"passive", "90000"}, {"hot", "100000"}, {"critical", "105000"}};

}  // namespace

TEST(ThermalState, ZonesAgainstTheirTripPoints)
{
    struct Row {
        const char* name;
        Entries tree;
        int level;
    };
    const Row rows[] = {
        {"no thermal folder", {{"/sys/class/", ""}}, 0},
        {"zone without trips", zone(0, "95000", {}), 0},
        {"below every trip", zone(0, "45000", laptopTrips), 0},
        {"at the active trip", zone(0, "60000", laptopTrips), 1},
        {"past the passive trip", zone(0, "91000", laptopTrips), 2},
        {"at the hot trip", zone(0, "100000", laptopTrips), 3},
        {"critical only", zone(0, "120000", {{"critical", "119000"}}), 3},
        {"unset trips ignored", zone(0, "30000", {{"critical", "0"}, {"passive", "-273200"}}), 0},
        {"disabled zone ignored", zone(0, "99000", laptopTrips, "disabled"), 0},
        {"unreadable temperature", zone(0, "", laptopTrips) + Entries{{"/sys/class/thermal/thermal_zone0/temp/", ""}}, 0},
        {"hottest zone wins", zone(0, "65000", laptopTrips) + zone(1, "95000", {{"passive", "95000"}}), 2},
        {"unknown trip type", zone(0, "80000", {{"acpi", "50000"}}), 0},
        {"cooling devices are not zones",
         zone(0, "20000", laptopTrips) + Entries{{"/sys/class/thermal/cooling_device0/cur_state", "3\n"}}, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(platform::readThermalState(platform::SysFs(makeTree(row.tree))), row.level) << row.name;
}

TEST(ThermalState, SourceAnswersFromTheLastReadAndKeepsOneReadOut)
{
    const std::string root = makeTree(zone(0, "95000", laptopTrips));
    std::deque<std::function<void()>> jobs;
    platform::ThermalStateSource source(platform::SysFs(root), [&](std::function<void()> job) { jobs.push_back(job); });
    ASSERT_EQ(jobs.size(), 1u);  // the first read starts at once
    EXPECT_EQ(source.current(), 0);
    EXPECT_EQ(source.current(), 0);
    EXPECT_EQ(jobs.size(), 1u);  // still out: not asked again
    jobs.front()();
    jobs.pop_front();
    EXPECT_EQ(source.current(), 2);
    EXPECT_EQ(jobs.size(), 1u);  // and the next read is out
}

// A machine without zones is looked at again only every half minute, and a zone that appears then
// is read from that read on.
TEST(ThermalState, SourceWithoutZonesLooksAgainOnlyNowAndThen)
{
    const std::string root = makeTree({{"/sys/class/thermal/", ""}});
    platform::FakeClock clock;
    std::deque<std::function<void()>> jobs;
    platform::ThermalStateSource source(
        platform::SysFs(root), [&](std::function<void()> job) { jobs.push_back(job); }, clock);
    auto runJobs = [&] {
        while (!jobs.empty()) {
            jobs.front()();
            jobs.pop_front();
        }
    };
    runJobs();
    for (int second = 1; second < 30; ++second) {
        clock.advance(1);
        EXPECT_EQ(source.current(), 0);
        EXPECT_TRUE(jobs.empty()) << second;
    }
    const std::string dir = root + "/sys/class/thermal/thermal_zone0";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    for (const auto& [name, text] : {std::pair{"temp", "95000\n"}, {"trip_point_0_type", "passive\n"}, {"trip_point_0_temp", "90000\n"}}) {
        QFile file(QString::fromStdString(dir + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    clock.advance(1);
    EXPECT_EQ(source.current(), 0);
    ASSERT_EQ(jobs.size(), 1u);
    runJobs();
    EXPECT_EQ(source.current(), 2);
    EXPECT_EQ(jobs.size(), 1u);  // with a zone, read again at every ask
}
