#include "platform/KeptFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

std::vector<std::string> names(const std::vector<platform::DirEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

}  // namespace

TEST(KeptFile, FollowsAnOrdinaryFileRewrittenReplacedRemovedAndMadeAgain)
{
    const QString root = testenv::scratchDir() + "/kept";
    platform::SysFs fs(root.toStdString());
    platform::KeptFile file(fs, "/proc/stat");
    EXPECT_EQ(file.read(), std::nullopt);

    put(root + "/proc/stat", "one\n");
    EXPECT_EQ(file.read(), "one");
    put(root + "/proc/stat", "two, longer\n\n");  // rewritten in place
    EXPECT_EQ(file.read(), "two, longer\n");
    EXPECT_EQ(file.read(4), std::nullopt);  // over the limit

    put(root + "/proc/stat.new", "three");
    ASSERT_TRUE(QFile::remove(root + "/proc/stat"));
    ASSERT_TRUE(QFile::rename(root + "/proc/stat.new", root + "/proc/stat"));  // replaced
    EXPECT_EQ(file.read(), "three");

    ASSERT_TRUE(QFile::remove(root + "/proc/stat"));
    EXPECT_EQ(file.read(), std::nullopt);
    put(root + "/proc/stat", " 42\n");
    EXPECT_EQ(file.readUInt(), 42u);

    // Longer than any first buffer.
    const QByteArray big(20000, 'x');
    put(root + "/proc/stat", big);
    EXPECT_EQ(file.read(), big.toStdString());
}

TEST(KeptFile, AKernelFileKeptOpenIsMadeAfreshAtEachRead)
{
    const platform::SysFs& fs = platform::SysFs::system();
    char before[17] = {};
    ASSERT_EQ(::prctl(PR_GET_NAME, before), 0);
    platform::KeptFile comm(fs, "/proc/self/comm", platform::ProcText::whole);
    EXPECT_EQ(comm.read(), std::string(before));
    ASSERT_EQ(::prctl(PR_SET_NAME, "kept-file-test"), 0);
    const auto renamed = comm.read();
    ::prctl(PR_SET_NAME, before);
    EXPECT_EQ(renamed, "kept-file-test");

    // A file made record by record reads whole, as an open-read-close does.
    platform::KeptFile mounts(fs, "/proc/self/mountinfo");
    EXPECT_EQ(mounts.read(), fs.readText("/proc/self/mountinfo"));
    EXPECT_EQ(mounts.read(), fs.readText("/proc/self/mountinfo"));
}

TEST(KeptFolder, ListsAgainWithNewEntriesAndNumbers)
{
    const QString root = testenv::scratchDir() + "/kept-folder";
    platform::SysFs fs(root.toStdString());
    platform::KeptFolder folder(fs, "/sys/class/net");
    EXPECT_TRUE(folder.entries().empty());

    put(root + "/sys/class/net/eth0/type", "1\n");
    put(root + "/sys/class/net/lo/type", "772\n");
    const auto first = folder.entries();
    EXPECT_EQ(names(first), (std::vector<std::string>{"eth0", "lo"}));
    EXPECT_EQ(first, fs.entries("/sys/class/net"));

    // eth0 made again beside the old one, then put in its place: same name, another inode.
    put(root + "/sys/class/net/eth0.new/type", "1\n");
    ASSERT_TRUE(QDir(root + "/sys/class/net/eth0").removeRecursively());
    ASSERT_TRUE(QDir().rename(root + "/sys/class/net/eth0.new", root + "/sys/class/net/eth0"));
    ASSERT_TRUE(QDir(root + "/sys/class/net/lo").removeRecursively());
    const auto second = folder.entries();
    ASSERT_EQ(names(second), (std::vector<std::string>{"eth0"}));
    EXPECT_NE(second[0].inode, first[0].inode);

    // The folder itself moved away: its path lists nothing.
    ASSERT_TRUE(QDir().rename(root + "/sys/class/net", root + "/sys/class/net.away"));
    EXPECT_TRUE(folder.entries().empty());
}
