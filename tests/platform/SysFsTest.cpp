#include "platform/SysFs.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(SysFs, ReadsUnderItsRootAndTreatsMissingFilesAsAbsent)
{
    const QString root = testenv::scratchDir() + "/tree";
    put(root + "/proc/stat", "cpu  1 2 3\n");
    put(root + "/sys/applesmc/key_type", "flt \n");
    put(root + "/sys/x/num", " 42\n");
    put(root + "/sys/x/neg", "-7");
    put(root + "/sys/x/bad", "12abc\n");
    put(root + "/sys/x/two_lines", "a\n\n");
    platform::SysFs fs(root.toStdString());

    EXPECT_EQ(fs.readText("/proc/stat"), "cpu  1 2 3");
    EXPECT_EQ(fs.readText("proc/stat"), "cpu  1 2 3");
    EXPECT_EQ(fs.readText("/sys/applesmc/key_type"), "flt ");  // trailing blanks kept
    EXPECT_EQ(fs.readText("/sys/x/two_lines"), "a\n");          // only one newline removed
    EXPECT_EQ(fs.readText("/proc/missing"), std::nullopt);
    EXPECT_EQ(fs.readInt("/sys/x/num"), 42);
    EXPECT_EQ(fs.readInt("/sys/x/neg"), -7);
    EXPECT_EQ(fs.readUInt("/sys/x/neg"), std::nullopt);
    EXPECT_EQ(fs.readInt("/sys/x/bad"), std::nullopt);
    EXPECT_EQ(fs.readText("/proc/stat", 4), std::nullopt);  // over the limit
    EXPECT_EQ(fs.list("/sys/x"), (std::vector<std::string>{"bad", "neg", "num", "two_lines"}));
    EXPECT_TRUE(fs.list("/sys/none").empty());
    EXPECT_TRUE(fs.isDirectory("/sys/x"));
    EXPECT_FALSE(fs.exists("/sys/y"));
}

TEST(SysFs, FollowsLinksInsideTheRootOnly)
{
    const QString root = testenv::scratchDir() + "/links";
    put(root + "/sys/devices/pci0/net/eth0/address", "x");
    QDir().mkpath(root + "/sys/class/net");
    ASSERT_EQ(::symlink("../../devices/pci0/net/eth0", (root + "/sys/class/net/eth0").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("/", (root + "/sys/class/net/escape").toLocal8Bit().constData()), 0);
    platform::SysFs fs(root.toStdString());

    EXPECT_EQ(fs.readLink("/sys/class/net/eth0"), "../../devices/pci0/net/eth0");
    EXPECT_EQ(fs.resolve("/sys/class/net/eth0"), "/sys/devices/pci0/net/eth0");
    EXPECT_EQ(fs.resolve("/sys/class/net/escape"), std::nullopt);
    EXPECT_EQ(fs.readText("/sys/class/net/eth0/address"), "x");
}
