#include "readings/MacDiskInfo.h"
#include "readings/linux/BlockDevices.h"

#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

platform::SysFs tree(const char* name) { return platform::SysFs(testenv::fixtures().toStdString() + "/disk/" + name); }

const QString samsung = QStringLiteral("Samsung SSD 980 PRO 1TB");

struct Case {
    const char* what;
    const char* home;
    MacDiskInfo expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.home; }

MacDiskInfo ssd(const QString& model, const char* firmware, const char* fs, std::optional<bool> encrypted)
{
    return MacDiskInfo{model, QString(firmware), true, QString(fs), encrypted};
}

MacDiskInfo notSSD(const char* fs, std::optional<bool> encrypted)
{
    return MacDiskInfo{std::nullopt, std::nullopt, false, QString(fs), encrypted};
}

}  // namespace

class DiskInfoOnLaptop : public testing::TestWithParam<Case> {};

TEST_P(DiskInfoOnLaptop, DescribesTheHomeVolumeAndTheInternalSSD)
{
    EXPECT_EQ(MacDiskInfo::read(tree("laptop"), GetParam().home), GetParam().expected);
}

// The laptop has an internal NVMe SSD with the LVM-on-LUKS home and a Btrfs root, a second internal
// NVMe drive, an NVMe drive in a Thunderbolt enclosure and a USB SSD.
INSTANTIATE_TEST_SUITE_P(
    Volumes, DiskInfoOnLaptop,
    testing::Values(Case{"lvmOnLuks", "/home/ana", ssd(samsung, "5B2QGXA7", "ext4", true)},
                    Case{"trailingSlash", "/home/ana/", ssd(samsung, "5B2QGXA7", "ext4", true)},
                    Case{"siblingOfAMountPoint", "/home/ana/.cachefiles", ssd(samsung, "5B2QGXA7", "ext4", true)},
                    Case{"btrfsRoot", "/root", ssd(samsung, "5B2QGXA7", "Btrfs", false)},
                    Case{"secondInternalDrive", "/data/ana", ssd("WD Blue SN570 500GB", "234100WD", "XFS", false)},
                    // An LVM volume over an encrypted and a plain partition is not encrypted as a whole.
                    Case{"lvmOverMixedDisks", "/scratch/ana", ssd(samsung, "5B2QGXA7", "ext4", false)},
                    // A home on an external drive: the volume is that drive's, the SSD the machine's own.
                    Case{"thunderboltEnclosure", "/mnt/tb/ana", ssd(samsung, "5B2QGXA7", "ext4", false)},
                    Case{"usbWithEscapedMountPoint", "/media/ana/My Passport", ssd(samsung, "5B2QGXA7", "exFAT", false)},
                    // A network home has no disk of its own: the machine's internal SSD is named.
                    Case{"networkHome", "/net/home/ana", ssd(samsung, "5B2QGXA7", "nfs4", std::nullopt)},
                    Case{"memoryFileSystem", "/home/ana/.cache", ssd(samsung, "5B2QGXA7", "tmpfs", std::nullopt)},
                    // eCryptfs over the second drive's XFS: that drive and file system, encrypted.
                    Case{"ecryptfsHome", "/data/eve", ssd("WD Blue SN570 500GB", "234100WD", "XFS", true)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(DiskInfo, RotatingDiskHasNoModelButTheVolumeIsStillRead)
{
    EXPECT_EQ(MacDiskInfo::read(tree("vm"), "/root"), notSSD("ext4", false));
}

TEST(DiskInfo, NothingReadableIsAllAbsent)
{
    QTemporaryDir empty(testenv::scratchDir() + "/diskinfo-XXXXXX");
    EXPECT_EQ(MacDiskInfo::read(platform::SysFs(empty.path().toStdString()), "/home/ana"), MacDiskInfo{});
}

// fscrypt encrypts the folder, not the disk: the file system's attribute counts where it says yes.
TEST(DiskInfo, FolderEncryptedByTheFileSystem)
{
    struct Row {
        const char* home;
        std::optional<bool> attribute;
        std::optional<bool> expected;
    };
    for (const Row& row : {Row{"/data/ana", true, true}, Row{"/data/ana", false, false}, Row{"/data/ana", std::nullopt, false},
                           Row{"/home/ana", false, true},  // LUKS below stays encrypted
                           Row{"/net/home/ana", std::nullopt, std::nullopt}, Row{"/net/home/ana", true, true}}) {
        std::vector<std::string> asked;
        auto attribute = [&](const std::string& folder) {
            asked.push_back(folder);
            return row.attribute;
        };
        EXPECT_EQ(MacDiskInfo::read(tree("laptop"), row.home, attribute).isEncrypted, row.expected) << row.home;
        EXPECT_LE(asked.size(), 1u);
        for (const auto& folder : asked) EXPECT_EQ(folder, row.home);
    }
}

TEST(DiskInfo, HomeDisksFollowTheDeviceStack)
{
    EXPECT_EQ(linuxsys::homeDisks(tree("laptop"), "/data/eve"), std::vector<std::string>{"nvme2n1"});
    EXPECT_EQ(linuxsys::homeDisks(tree("laptop"), "/home/ana"), std::vector<std::string>{"nvme0n1"});
    EXPECT_EQ(linuxsys::homeDisks(tree("laptop"), "/scratch"), (std::vector<std::string>{"nvme0n1", "nvme2n1"}));
    EXPECT_TRUE(linuxsys::homeDisks(tree("laptop"), "/net/home/ana").empty());
}
