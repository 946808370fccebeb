#include "FixtureTree.h"
#include "platform/AbsentFolders.h"
#include "testing/FakeClock.h"

#include <QDir>
#include <gtest/gtest.h>

using platformtest::makeTree;

TEST(AbsentFolders, AMissingFolderIsLookedForAgainAfterTheRecheck)
{
    const platform::SysFs fs(makeTree({{"/sys/class/", {}}}));
    platform::FakeClock clock;
    const std::string drm = "/sys/class/drm";
    EXPECT_TRUE(platform::listUnlessAbsent(fs, drm, clock).empty());

    // It appears: the next look finds it, not one before.
    QDir().mkpath(QString::fromStdString(fs.path(drm + "/card0")));
    clock.advance(platform::absentFolderRecheck - 1);
    EXPECT_TRUE(platform::listUnlessAbsent(fs, drm, clock).empty());
    clock.advance(1);
    EXPECT_EQ(platform::listUnlessAbsent(fs, drm, clock), std::vector<std::string>{"card0"});

    // A present folder is listed at every call, so what comes and goes in it shows at once.
    QDir().mkpath(QString::fromStdString(fs.path(drm + "/card1")));
    EXPECT_EQ(platform::listUnlessAbsent(fs, drm, clock), (std::vector<std::string>{"card0", "card1"}));
    QDir(QString::fromStdString(fs.path(drm + "/card0"))).removeRecursively();
    QDir(QString::fromStdString(fs.path(drm + "/card1"))).removeRecursively();
    EXPECT_TRUE(platform::listUnlessAbsent(fs, drm, clock).empty());
    QDir().mkpath(QString::fromStdString(fs.path(drm + "/card2")));
    EXPECT_EQ(platform::listUnlessAbsent(fs, drm, clock), std::vector<std::string>{"card2"});

    // Gone again: missed until the next recheck.
    QDir(QString::fromStdString(fs.path(drm))).removeRecursively();
    EXPECT_TRUE(platform::listUnlessAbsent(fs, drm, clock).empty());
    QDir().mkpath(QString::fromStdString(fs.path(drm + "/card3")));
    EXPECT_TRUE(platform::listUnlessAbsent(fs, drm, clock).empty());
    clock.advance(platform::absentFolderRecheck);
    EXPECT_EQ(platform::listUnlessAbsent(fs, drm, clock), std::vector<std::string>{"card3"});
}

// Each tree and each folder is remembered apart.
TEST(AbsentFolders, FoldersAndTreesAreApart)
{
    platform::FakeClock clock;
    const platform::SysFs bare(makeTree({{"/sys/class/", {}}}));
    const platform::SysFs full(makeTree({{"/sys/class/thermal/thermal_zone0/", {}}, {"/sys/class/drm/card0/", {}}}));
    EXPECT_TRUE(platform::listUnlessAbsent(bare, "/sys/class/thermal", clock).empty());
    EXPECT_EQ(platform::listUnlessAbsent(full, "/sys/class/thermal", clock), std::vector<std::string>{"thermal_zone0"});
    EXPECT_EQ(platform::listUnlessAbsent(full, "/sys/class/drm", clock), std::vector<std::string>{"card0"});
}
