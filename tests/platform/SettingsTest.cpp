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

// Lines as a user types them into Kestrova.conf read as the same text the settings window would see.
TEST(Settings, HandEditedListsReadAsTheirText)
{
    struct Case {
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"menubar.items=disk,cpu,cpu", "disk,cpu,cpu"},
        {"menubar.items=cpu, memory", "cpu, memory"},
        {"menubar.items=\"cpu,memory\"", "cpu,memory"},
        {"menubar.items= cpu", "cpu"},
        {"menubar.items=cpu", "cpu"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = testenv::scratchDir() + QString("/hand-edited-%1.conf").arg(n++);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[General]\n") + c.line + "\n");
        f.close();
        platform::Settings s(path);
        EXPECT_EQ(s.stringValue("menubar.items"), c.text) << c.line;
    }
}

TEST(Settings, TheFileIsPrivateToTheUser)
{
    const QString path = testenv::scratchDir() + "/private.conf";
    platform::Settings s(path);
    s.setValue("menubar.items", "cpu");
    EXPECT_EQ(QFile::permissions(path) & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}
