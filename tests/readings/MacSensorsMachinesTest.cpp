#include "TestEnvironment.h"
#include "platform/SysFs.h"
#include "readings/MacSensors.h"
#include "readings/smc/Smc.h"
#include "readings/linux/SmcSysfs.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

std::string machine(const char* name) { return (testenv::fixtures() + "/sensors/" + name).toStdString(); }

SensorReading readMachine(const std::string& root)
{
    smc::setOpener([fs = platform::SysFs(root)] { return linuxsys::openSysfs(fs); });
    std::optional<SensorReading> r;
    {
        MacSensors sensors;
        r = sensors.read();
    }
    smc::setOpener(nullptr);
    return r.value_or(SensorReading{});
}

double f(float v) { return double(v); }

}  // namespace

TEST(MacSensorsMachines, IntelMacReadsTheDriversKeys)
{
    // Processor keys TC… and graphics TG… are grouped; the power-supply key Tp0C (44 °C) and a
    // sensor reading 0 are not; the machine's coretemp (70 °C) is not used beside the driver.
    SensorReading expected{TemperatureGroup{264.25 / 5, 56}, TemperatureGroup{55.5, 60}, TemperatureGroup{38, 38.25},
                           TemperatureGroup{30, 30.5}, {{0, 2161, 2160, 6156}, {1, 1998, 2000, 5700}}};
    EXPECT_EQ(readMachine(machine("intel-mac")), expected);
}

TEST(MacSensorsMachines, ThinkPadReadsCoretempNvmeBatteryAndItsFan)
{
    // acpitz, iwlwifi and the thinkpad sensors are not grouped; the mouse battery is left out; of the
    // NVMe drive only its composite counts.
    SensorReading expected{TemperatureGroup{52, 54}, std::nullopt,
                           TemperatureGroup{f(36.85f), f(36.85f)},
                           TemperatureGroup{f(30.1f), f(30.1f)}, {{0, 2900, 0, 0}}};
    EXPECT_EQ(readMachine(machine("thinkpad")), expected);
}

TEST(MacSensorsMachines, AmdDesktopLeavesTheSuspendedGpuAsleep)
{
    // The suspended integrated GPU's stale 90 °C is never read; fans follow hwmon2 before hwmon10.
    // k10temp's chiplet stands, not Tctl; the spinning disk is no SSD; the Super-I/O header at 0 is
    // no fan and its minimum is an alarm limit, not a speed.
    SensorReading expected{TemperatureGroup{43, 43}, TemperatureGroup{130.0 / 3, 46}, TemperatureGroup{35, 35},
                           std::nullopt, {{0, 0, 0, 3300}, {1, 812, 0, 0}, {2, 1050, 0, 0}}};
    EXPECT_EQ(readMachine(machine("amd-desktop")), expected);
}

TEST(MacSensorsMachines, MachineWithoutSensorsHasNoReading)
{
    smc::setOpener([fs = platform::SysFs(testenv::scratchDir().toStdString())] { return linuxsys::openSysfs(fs); });
    {
        MacSensors sensors;
        EXPECT_FALSE(sensors.isAvailable());
        EXPECT_EQ(sensors.read(), std::nullopt);
    }
    smc::setOpener(nullptr);
}

TEST(MacSensorsMachines, ProbePrintsTheReading)
{
    struct Case {
        QString root;
        QJsonValue sensors;
    };
    const QJsonObject amd = QJsonDocument::fromJson(R"({
        "cpu": {"average": 43, "maximum": 43},
        "gpu": {"average": 43.333333333333336, "maximum": 46},
        "ssd": {"average": 35, "maximum": 35},
        "fans": [{"id": 0, "rpm": 0, "minimum": 0, "maximum": 3300},
                 {"id": 1, "rpm": 812, "minimum": 0, "maximum": 0},
                 {"id": 2, "rpm": 1050, "minimum": 0, "maximum": 0}]})")
                                .object();
    for (const auto& c : {Case{QString::fromStdString(machine("amd-desktop")), amd},
                          Case{testenv::scratchDir(), QJsonValue(QJsonValue::Null)}}) {
        QProcess p;
        p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-probe"),
                {QStringLiteral("--root"), c.root, QStringLiteral("sensors")});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
        auto out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(out.value(QStringLiteral("sensors")), c.sensors) << c.root.toStdString();
    }
}
