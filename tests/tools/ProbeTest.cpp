#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

TEST(Probe, HelpListsTheReaders)
{
    QProcess p;
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-probe"), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("readers:"));
}

// A tree of kernel and driver numbers no machine has (INT64_MAX cpu lists and counters, -1 and
// 2^64 - 1 capacities and sizes): every reader answers, with those readings absent. The sanitizer
// build runs this with UBSAN_OPTIONS=halt_on_error=1, so an overflow anywhere fails it.
TEST(Probe, ExtremeKernelNumbersGiveAbsentReadings)
{
    QProcess p;
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-probe"),
            {QStringLiteral("--root"), QStringLiteral(KESTROVA_FIXTURES "/extreme"), QStringLiteral("--samples"),
             QStringLiteral("2"), QStringLiteral("--interval"), QStringLiteral("10"), QStringLiteral("all")});
    ASSERT_TRUE(p.waitForFinished(30000));  // a hang guard, not a measure
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject all = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    ASSERT_FALSE(all.isEmpty());
    const QJsonObject device = all.value("device").toObject();
    EXPECT_EQ(device.value("totalCores").toInteger(), 1);
    EXPECT_TRUE(device.value("performanceCores").isNull() || device.value("performanceCores").isUndefined());
    EXPECT_TRUE(all.value("power").isNull());
    EXPECT_TRUE(all.value("battery").isNull());
    EXPECT_TRUE(all.value("cpu").isNull());
    for (const QJsonValue& fan : all.value("sensors").toObject().value("fans").toArray())
        EXPECT_TRUE(fan.toObject().value("rpm").isUndefined()) << "a fan turning INT64_MAX times a minute";
}

// Figures beyond their quantity (disk sectors of 2^55, a card using 2^63 - 1 bytes of its 8 GiB,
// a process at 12 TiB on a 16 GB machine or with 2^63 threads, three cache figures of 2^53 kB, two
// compressed devices of about 2^63 bytes, a battery at 2^63 - 1 cycles): no figure printed passes its
// bound, the honest ones stand.
TEST(Probe, ByteFiguresBeyondTheirQuantityAreAbsent)
{
    QProcess p;
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-probe"),
            {QStringLiteral("--root"), QStringLiteral(KESTROVA_FIXTURES "/absurd"), QStringLiteral("--samples"),
             QStringLiteral("2"), QStringLiteral("--interval"), QStringLiteral("10"), QStringLiteral("diskIO"),
             QStringLiteral("gpu"), QStringLiteral("processes"), QStringLiteral("memory"), QStringLiteral("battery")});
    ASSERT_TRUE(p.waitForFinished(30000));  // a hang guard, not a measure
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject all = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject disk = all.value("diskIO").toObject();
    EXPECT_TRUE(disk.contains("readRate"));
    EXPECT_FALSE(disk.contains("totalRead"));
    EXPECT_FALSE(disk.contains("totalWritten"));
    const QJsonObject gpu = all.value("gpu").toObject();
    EXPECT_EQ(gpu.value("utilization").toDouble(), 0.5);
    EXPECT_FALSE(gpu.contains("memoryInUse"));
    const QJsonArray groups = all.value("processes").toObject().value("groups").toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toObject().value("id").toString(), QStringLiteral("pid:steady"));
    EXPECT_EQ(groups[0].toObject().value("memory").toDouble(), 64000.0 * 1024);
    EXPECT_EQ(groups[0].toObject().value("children").toArray()[0].toObject().value("threadCount").toDouble(), 0.0);
    const QJsonObject memory = all.value("memory").toObject();
    EXPECT_EQ(memory.value("total").toDouble(), 16000000.0 * 1024);
    EXPECT_FALSE(memory.contains("cached"));
    EXPECT_FALSE(memory.contains("compressed"));
    EXPECT_EQ(memory.value("free").toDouble(), 8000000.0 * 1024);
    const QJsonObject battery = all.value("battery").toObject();
    EXPECT_DOUBLE_EQ(battery.value("level").toDouble(), 0.62);
    EXPECT_FALSE(battery.contains("cycleCount"));
}
