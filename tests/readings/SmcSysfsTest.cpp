/*
 * Drives the SMC key interface over a sysfs backend built on a fake filesystem root. The fixture
 * installs an opener that builds the backend from a given root, then lists keys by index and reads
 * them as floats, just as a caller of the SMC API would. hwmon and applesmc attributes come out
 * under renamed four-character keys, fans are capped at ten, and a sensor that is suspended or
 * unreadable fails only its own read.
 */
#include "TestEnvironment.h"
#include "platform/SysFs.h"
#include "readings/MacSensors.h"
#include "readings/smc/Smc.h"
#include "readings/linux/SmcSysfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A connection to one machine's sensors for the length of a test.
class SmcSysfs : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The connection is closed before the opener is cleared, so the next test opens its own
        // root and never reuses this one.
        smcClose();
        smc::setOpener(nullptr);
    }

    void open(const std::string& root)
    {
        // The lambda holds its own copy of the SysFs root, so the opener stays valid after this
        // helper returns.
        smc::setOpener([fs = platform::SysFs(root)] { return linuxsys::openSysfs(fs); });
        // ASSERT inside a void helper only leaves the helper; the test body still continues after
        // a failed open.
        ASSERT_EQ(smcOpen(), 0);
    }

    std::vector<std::string> keyNames()
    {
        std::vector<std::string> out;
        const uint32_t n = smcKeyCount();
        for (uint32_t i = 0; i < n; ++i) {
            // Zeroed five-byte buffer: the fifth byte stays a terminator, and only the four name
            // bytes are kept.
            std::array<char, 5> key{};
            EXPECT_EQ(smcKeyAtIndex(i, key), 0);
            out.emplace_back(key.data(), 4);
        }
        return out;
    }

    std::optional<float> readFloat(std::string_view key)
    {
        std::array<char, 5> type{};
        std::array<uint8_t, 32> data{};
        uint32_t length = 0;
        // A nonzero status means the key failed; the tests rely on this for suspended or broken
        // sensors.
        if (smcReadKey(key, type, data, length) != 0) return std::nullopt;
        // The type tag carries a trailing space; the four data bytes are copied into a float with
        // memcpy.
        EXPECT_EQ(std::string(type.data()), "flt ");
        EXPECT_EQ(length, 4u);
        float v;
        std::memcpy(&v, data.data(), 4);
        return v;
    }

    // A small tree under the scratch folder: files with their contents.
    std::string tree(const char* name, const std::vector<std::pair<QString, QByteArray>>& files)
    {
        const QString root = testenv::scratchDir() + "/" + name;
        for (const auto& [path, content] : files) {
            QDir().mkpath(QFileInfo(root + path).path());
            QFile out(root + path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A newline is appended as sysfs files have one; reusing a name rewrites only the
            // listed files and keeps the rest.
            out.write(content + "\n");
        }
        return root.toStdString();
    }

    static std::string machine(const char* name) { return (testenv::fixtures() + "/sensors/" + name).toStdString(); }
};

}  // namespace

TEST_F(SmcSysfs, AppleSmcKeysRenamedIntoTheReadersClasses)
{
    open(machine("intel-mac"));
    const std::vector<std::string> expected{"#KEY", "F0Ac", "F0Mn", "F0Mx", "F1Ac", "F1Mn", "F1Mx", "FNum",
                                            "TA0P", "TB0T", "TB1T", "TB2T", "TH0a", "TH0b", "TM0P", "Tg0D",
                                            "Tg0P", "Tp0D", "Tp0E", "Tp0F", "Tp0P", "Tp1C", "Tp2C", "Ts0P"};
    EXPECT_EQ(keyNames(), expected);
    EXPECT_EQ(readFloat("Tp0P"), 48.25f);
    EXPECT_EQ(readFloat("F1Mx"), 5700.f);
}

TEST_F(SmcSysfs, AppleSmcAttributesInTheHwmonFolder)
{
    open(tree("applesmc-new", {{"/sys/class/hwmon/hwmon0/name", "applesmc"},
                               {"/sys/class/hwmon/hwmon0/temp1_label", "TC0P"},
                               {"/sys/class/hwmon/hwmon0/temp1_input", "50000"},
                               {"/sys/class/hwmon/hwmon0/fan1_input", "1200"}}));
    // Without min or max files the single fan yields only F0Ac, and the label TC0P is renamed to
    // Tp0P.
    EXPECT_EQ(keyNames(), (std::vector<std::string>{"#KEY", "F0Ac", "FNum", "Tp0P"}));
    // The 50000 in temp1_input reads back as 50 degrees.
    EXPECT_EQ(readFloat("Tp0P"), 50.f);
}

TEST_F(SmcSysfs, HwmonSensorsGetClassKeysInWalkOrder)
{
    // Folders are walked in numeric order, not by string order.
    open(machine("amd-desktop"));
    // The Super-I/O's limits are no speed range and its header at 0 is no fan; the spinning disk gets
    // no key; k10temp's Tccd1 stands for the processor instead of Tctl.
    const std::vector<std::string> expected{"#KEY", "F0Ac", "F0Mn", "F0Mx", "F1Ac", "F2Ac",
                                            "FNum", "TH00", "Tg00", "Tg01", "Tg02", "Tg03", "Tp00"};
    EXPECT_EQ(keyNames(), expected);
    EXPECT_EQ(readFloat("Tp00"), 43.f);
    EXPECT_EQ(readFloat("F1Ac"), 812.f);    // hwmon10 after hwmon2
}

TEST_F(SmcSysfs, SuspendedDeviceIsNotReadUntilItWakes)
{
    const std::string root = tree("suspended", {{"/sys/class/hwmon/hwmon0/name", "amdgpu"},
                                                {"/sys/class/hwmon/hwmon0/temp1_input", "48000"},
                                                {"/sys/class/hwmon/hwmon0/fan1_input", "900"},
                                                {"/sys/class/hwmon/hwmon0/device/power/runtime_status", "suspended"}});
    open(root);
    EXPECT_EQ(readFloat("Tg00"), std::nullopt);
    EXPECT_EQ(readFloat("F0Ac"), std::nullopt);
    // The same open connection is reused here, so the power state is checked on every read, not
    // just at open.
    tree("suspended", {{"/sys/class/hwmon/hwmon0/device/power/runtime_status", "active"}});
    EXPECT_EQ(readFloat("Tg00"), 48.f);
    EXPECT_EQ(readFloat("F0Ac"), 900.f);
}

TEST_F(SmcSysfs, AtMostTenFans)
{
    std::vector<std::pair<QString, QByteArray>> files{{"/sys/class/hwmon/hwmon0/name", "nct6798"}};
    for (int i = 1; i <= 12; ++i)
        files.emplace_back(QStringLiteral("/sys/class/hwmon/hwmon0/fan%1_input").arg(i), QByteArray::number(i * 100));
    open(tree("many-fans", files));
    MacSensors sensors;
    EXPECT_EQ(sensors.fanCount(), 10);
    auto r = sensors.read();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->fans.size(), 10u);
    // The tenth kept fan is fan10_input (1000) with id 9; fans 11 and 12 are dropped, and min and
    // max stay 0 since no such files exist.
    EXPECT_EQ(r->fans[9], (FanReading{9, 1000, 0, 0}));
}

TEST_F(SmcSysfs, UnreadableSensorFailsItsKeyOnly)
{
    // A sensor file that has become a folder reads like a driver error (EIO).
    const std::string root = tree("broken", {{"/sys/class/hwmon/hwmon0/name", "coretemp"},
                                             {"/sys/class/hwmon/hwmon0/temp1_input/x", "0"},
                                             {"/sys/class/hwmon/hwmon0/temp2_input", "51000"}});
    open(root);
    EXPECT_EQ(readFloat("Tp00"), std::nullopt);
    // temp1 fails while temp2 on the same chip still reads 51.
    EXPECT_EQ(readFloat("Tp01"), 51.f);
}
