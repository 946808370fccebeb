#include "readings/MacComponentInfo.h"
#include "readings/linux/ProfileBuilder.h"

#include "TestEnvironment.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

platform::SysFs machine(const char* name) { return platform::SysFs((testenv::fixtures() + "/inventory/" + name).toStdString()); }

MacComponentInfo inventory(const platform::SysFs& fs)
{
    MacComponentInfo info;
    MacComponentInfo::loadSystemProfiler(info, fs);
    MacComponentInfo::loadNVMeCharacteristics(info, fs);
    MacComponentInfo::loadSmartBattery(info, fs);
    return info;
}

TEST(ProfileBuilder, Laptop)
{
    MacComponentInfo expected;
    expected.firmware = "N32ET86W (1.62 )";
    expected.memorySize = "16 GB";                      // udev's DMI data, not the memory blocks
    expected.memoryType = "LPDDR4";                     // the first slot holds only placeholders
    expected.memoryVendor = "美光（Micron）";
    expected.flashVendor = "三星（Samsung）";
    expected.trimSupported = true;
    expected.displayPixels = "1920 × 1200";
    expected.refreshRate = 60;                          // 59.95 Hz from the EDID
    expected.batteryCellVendor = "新普（Simplo）";
    expected.designCapacity = 4922;                     // 57 Wh at 11.58 V
    expected.currentCapacity = 4430;
    expected.adapterWatts = 65;
    expected.wifiChip = "英特尔（51F0）";
    expected.bluetoothChip = "AX211 Bluetooth";  // udev's hardware database names the USB adapter
    // The USB product, untruncated; the metadata node and the image processor's inputs are no cameras.
    expected.camera = "Integrated Camera";
    expected.thunderboltPorts = 2;
    expected.thunderboltSpeed = "40 Gb/s（雷雳 4 / USB4）";
    EXPECT_EQ(inventory(machine("laptop")), expected);

    QJsonObject panel = linuxsys::buildSystemProfile(machine("laptop"))["SPDisplaysDataType"][0]["spdisplays_ndrvs"][0].toObject();
    EXPECT_EQ(panel["_spdisplays_resolution"].toString(), "1920 x 1200 @ 59.95Hz");
    EXPECT_EQ(panel["spdisplays_connection_type"].toString(), "spdisplays_internal");
}

TEST(ProfileBuilder, DesktopWithUsbWifi)
{
    MacComponentInfo expected;
    expected.memorySize = "8 GB";  // four online 2 GiB blocks; the offline one does not count
    expected.trimSupported = false;
    expected.wifiChip = "0x0bda / 0xc811";
    expected.thunderboltPorts = 1;
    // Its only nodes are a webcam's metadata and a loopback device: no camera.
    EXPECT_EQ(inventory(machine("desktop")), expected);
}

// The kernel is asked for the modes of the interface's own radio; its answer is read as the profiler's.
TEST(ProfileBuilder, WifiModesOfTheInterfacesRadio)
{
    std::vector<std::optional<uint32_t>> asked;
    auto query = [&](std::optional<uint32_t> wiphy) -> std::optional<QString> {
        asked.push_back(wiphy);
        return QStringLiteral("802.11 a/b/g/n/ac/ax");
    };
    MacComponentInfo laptop, desktop;
    MacComponentInfo::loadSystemProfiler(laptop, machine("laptop"), query);
    MacComponentInfo::loadSystemProfiler(desktop, machine("desktop"), query);
    EXPECT_EQ(laptop.wifiStandard, QStringLiteral("Wi\u2011Fi 6\uFF08802.11ax\uFF09"));
    EXPECT_EQ(desktop.wifiStandard, laptop.wifiStandard);
    // phy1 behind the laptop's card; the USB stick's fixture names no radio.
    EXPECT_EQ(asked, (std::vector<std::optional<uint32_t>>{1u, std::nullopt}));

    MacComponentInfo unanswered;
    MacComponentInfo::loadSystemProfiler(unanswered, machine("laptop"), [](std::optional<uint32_t>) { return std::optional<QString>(); });
    EXPECT_EQ(unanswered.wifiStandard, std::nullopt);
}

TEST(ProfileBuilder, MachineWithoutSources)
{
    EXPECT_TRUE(linuxsys::buildSystemProfile(machine("missing")).isEmpty());
    EXPECT_EQ(inventory(machine("missing")), MacComponentInfo{});
}

}  // namespace
