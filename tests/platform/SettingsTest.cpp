#include "platform/Settings.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

TEST(Settings, DefaultsAreReadButNeverWritten)
{
    const QString path = testenv::scratchDir() + "/settings-defaults.conf";
    platform::Settings s(path);
    s.registerDefaults({{"alerts.cpuThreshold", 90}, {"alerts.enabled", true}, {"menubar.items", "cpu,memory"}});
    EXPECT_EQ(s.doubleValue("alerts.cpuThreshold"), 90);
    EXPECT_TRUE(s.boolValue("alerts.enabled"));
    EXPECT_EQ(s.stringValue("menubar.items"), "cpu,memory");
    EXPECT_FALSE(s.contains("alerts.cpuThreshold"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Settings, StoredValuesWinAndGarbageReadsAsNotANumber)
{
    const QString path = testenv::scratchDir() + "/settings-stored.conf";
    platform::Settings s(path);
    s.registerDefaults({{"alerts.cpuThreshold", 90}, {"alerts.enabled", true}});
    QSignalSpy spy(&s, &platform::Settings::changed);
    s.setValue("alerts.cpuThreshold", 70);
    s.setValue("alerts.enabled", false);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "alerts.cpuThreshold");

    platform::Settings again(path);  // what a later run reads back
    again.registerDefaults({{"alerts.cpuThreshold", 90}, {"alerts.enabled", true}});
    EXPECT_EQ(again.doubleValue("alerts.cpuThreshold"), 70);
    EXPECT_FALSE(again.boolValue("alerts.enabled"));

    again.setValue("alerts.cpuThreshold", "lots");
    EXPECT_TRUE(std::isnan(again.doubleValue("alerts.cpuThreshold")));
    EXPECT_TRUE(std::isnan(again.doubleValue("never.registered")));
    again.remove("alerts.cpuThreshold");
    EXPECT_EQ(again.doubleValue("alerts.cpuThreshold"), 90);
}
