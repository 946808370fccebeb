#include "monitor/HistoryRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace {

HistoryRecord full()
{
    HistoryRecord r;
    r.time = Date{700000000.5};
    r.cpu = 0.25;
    r.memory = 0.5;
    r.pressureLevel = 1;
    r.temperature = 55.5;
    r.battery = 0.8;
    r.down = 1024;
    r.up = 2048.5;
    r.diskRead = 1e6;
    r.diskWrite = 3e6;
    r.topApp = QStringLiteral("浏览器");
    r.gpu = 0.1;
    r.power = 12.3;
    r.thermalLevel = 0;
    r.storageFreeFraction = 0.42;
    r.peakTemperature = 71;
    return r;
}

TEST(HistoryRecordLine, RoundTripsAsOneCompactLine)
{
    auto line = encodeHistoryLine(full());
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->endsWith('\n'));
    EXPECT_EQ(line->count('\n'), 1);
    EXPECT_EQ(QJsonDocument::fromJson(*line).object().size(), 16);
    EXPECT_EQ(decodeHistoryLine(line->chopped(1)), full());

    HistoryRecord bare;
    bare.time = Date{1};
    auto bareLine = encodeHistoryLine(bare);
    ASSERT_TRUE(bareLine);
    EXPECT_EQ(QJsonDocument::fromJson(*bareLine).object().keys(),
              (QStringList{"cpu", "diskRead", "diskWrite", "down", "memory", "time", "up"}));
    EXPECT_EQ(decodeHistoryLine(bareLine->chopped(1)), bare);
}

TEST(HistoryRecordLine, NonFiniteNumbersAreNeverWrittenAsNull)
{
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        HistoryRecord r = full();
        r.cpu = bad;
        EXPECT_FALSE(encodeHistoryLine(r));
        r = full();
        r.temperature = bad;
        EXPECT_FALSE(encodeHistoryLine(r));
    }
}

TEST(HistoryRecordLine, ReadingNeedsTheSevenMeansAndIgnoresTheRest)
{
    const QByteArray good = R"({"time":1,"cpu":0.1,"memory":0.2,"down":0,"up":0,"diskRead":0,"diskWrite":0)";
    ASSERT_TRUE(decodeHistoryLine(good + "}"));
    auto extra = decodeHistoryLine(good + R"(,"gpu":null,"somethingNew":[1],"thermalLevel":2})");
    ASSERT_TRUE(extra);
    EXPECT_FALSE(extra->gpu);
    EXPECT_EQ(extra->thermalLevel, 2);

    const QByteArray broken[] = {
        R"({"time":1,"cpu":0.1,"memory":0.2,"down":0,"up":0,"diskRead":0})",
        R"({"time":null,"cpu":0.1,"memory":0.2,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":1e300,"cpu":0.1,"memory":0.2,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        good + R"(,"pressureLevel":"2"})",
        good + R"(,"topApp":3})",
        good + "}trailing",
        "[1,2,3]",
        "",
    };
    for (const QByteArray& line : broken) EXPECT_FALSE(decodeHistoryLine(line)) << line.constData();
}

}  // namespace
