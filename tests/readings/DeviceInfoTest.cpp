/*
 * Tests how device facts are read from a machine's `/sys`, `/proc` and os-release files. Those
 * facts are the model, product name, chip, core counts by kind, memory and system version. Each
 * case points `MacDeviceInfo::read` at a fixture tree or a scratch tree it writes itself, so
 * values come only from those files. It covers real machines, firmware placeholder strings, absurd
 * kernel numbers and an empty tree. It also checks how `coreSummary` renders the counts and that
 * `current()` is built once.
 */
#include "readings/MacDeviceInfo.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Roots a `SysFs` at one machine's captured tree under the cpu/memory fixtures.
platform::SysFs fixture(const char* machine)
{
    return platform::SysFs((testenv::fixtures() + "/cpumem/" + machine).toStdString());
}

// Builds the expected Chinese texts from UTF-8 literals.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TEST(MacDeviceInfo, IntelHybridLaptop)
{
    MacDeviceInfo d = MacDeviceInfo::read(fixture("intel-hybrid-laptop"));
    EXPECT_EQ(d.modelIdentifier, "21DE0052GE");
    EXPECT_EQ(d.productName, u("ThinkPad X1 Carbon Gen 10"));
    EXPECT_EQ(d.chip, "12th Gen Intel(R) Core(TM) i7-12700H");
    EXPECT_EQ(d.performanceCores, 12);
    EXPECT_EQ(d.efficiencyCores, 8);
    EXPECT_EQ(d.totalCores, 20);
    // `/proc/meminfo` gives kibibytes. The reading is in bytes, so 32498412 kB becomes 32498412 ×
    // 1024.
    EXPECT_EQ(d.physicalMemory, 32498412ull * 1024);
    EXPECT_EQ(d.systemVersion, "Ubuntu 24.04.1 LTS");
    // With both kinds of core known and nonzero, the summary splits them. The total is not shown.
    EXPECT_EQ(d.coreSummary(), u("12 性能核 + 8 能效核"));
}

TEST(MacDeviceInfo, ArmCoresOfTwoCapacitiesAndADeviceTreeModel)
{
    MacDeviceInfo d = MacDeviceInfo::read(fixture("apple-m2-asahi"));
    EXPECT_EQ(d.modelIdentifier, "Apple MacBook Air (13-inch, M2, 2022)");  // cut at the NUL
    EXPECT_EQ(d.productName, std::nullopt);
    EXPECT_EQ(d.chip, u("未知芯片"));
    // The two halves come from cores of two different capacities: 4 of the higher and 4 of the
    // lower.
    EXPECT_EQ(d.performanceCores, 4);
    EXPECT_EQ(d.efficiencyCores, 4);
    EXPECT_EQ(d.totalCores, 8);
    EXPECT_EQ(d.systemVersion, "Fedora Linux Asahi Remix 39 \"Thirty Nine\"");  // from /usr/lib, unquoted
}

TEST(MacDeviceInfo, FirmwareTemplatesAndUniformCoresFallBack)
{
    MacDeviceInfo d = MacDeviceInfo::read(fixture("desktop-placeholders"));
    // The product fields hold firmware placeholder text, so the model falls back to the
    // mainboard's vendor and name.
    EXPECT_EQ(d.modelIdentifier, "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING");  // the mainboard
    EXPECT_EQ(d.productName, std::nullopt);
    EXPECT_EQ(d.chip, "AMD Ryzen 5 5600G with Radeon Graphics");
    // All cores report the same capacity, so no split into kinds is made.
    EXPECT_EQ(d.performanceCores, std::nullopt);
    EXPECT_EQ(d.efficiencyCores, std::nullopt);
    EXPECT_EQ(d.totalCores, 4);  // counted in /proc/cpuinfo when the kernel gives no online list
    EXPECT_EQ(d.systemVersion, "Linux");  // os-release without a display name
    EXPECT_EQ(d.coreSummary(), u("4 核"));
}

// A broken kernel or a made-up container tree: cpu numbers up to INT64_MAX, capacities of -1, a
// memory size past 64 bits. Those readings are absent; the rest is read.
TEST(MacDeviceInfo, NumbersPastAnyMachineAreAbsent)
{
    // Values past any real machine are dropped one by one, not the whole reading. The chip name in
    // the same tree is still read.
    MacDeviceInfo d = MacDeviceInfo::read(platform::SysFs((testenv::fixtures() + "/extreme").toStdString()));
    EXPECT_EQ(d.chip, "Extreme CPU");
    EXPECT_EQ(d.totalCores, 1);  // the online list is broken; of /proc/cpuinfo only cpu 0 is a cpu number
    EXPECT_EQ(d.performanceCores, std::nullopt);
    EXPECT_EQ(d.efficiencyCores, std::nullopt);
    // A memory size that cannot fit 64 bits reads as 0, not as a wrapped or clamped value.
    EXPECT_EQ(d.physicalMemory, 0u);
}

TEST(MacDeviceInfo, EmptyTreeNeverFails)
{
    // The scratch path is never created. Every file is missing, and each field takes its default
    // instead of failing.
    MacDeviceInfo d = MacDeviceInfo::read(platform::SysFs((testenv::scratchDir() + "/device-empty").toStdString()));
    EXPECT_EQ(d.modelIdentifier, "Linux");  // a virtual machine names nothing
    EXPECT_EQ(d.chip, u("未知芯片"));
    EXPECT_EQ(d.totalCores, 0);
    EXPECT_EQ(d.physicalMemory, 0u);
    EXPECT_EQ(d.systemVersion, "Linux");
}

TEST(MacDeviceInfo, CoreSummary)
{
    // The split is shown only when both counts are present and efficiency is nonzero. Otherwise
    // only the total is printed, so `{8, 0, 12}` gives `12 核`.
    struct Case { std::optional<int64_t> performance, efficiency; int64_t total; const char* text; };
    const Case cases[] = {
        {8, 4, 12, "8 性能核 + 4 能效核"},
        {8, 0, 12, "12 核"},
        {8, std::nullopt, 12, "12 核"},
        {std::nullopt, 4, 12, "12 核"},
        {std::nullopt, std::nullopt, 8, "8 核"},
    };
    for (const auto& c : cases) {
        MacDeviceInfo d;
        d.performanceCores = c.performance;
        d.efficiencyCores = c.efficiency;
        d.totalCores = c.total;
        EXPECT_EQ(d.coreSummary(), u(c.text));
    }
}

TEST(MacDeviceInfo, ProductNameFromTheFirmwareTables)
{
    // A family value with embedded NULs, padding spaces or a trailing newline is trimmed. All-NUL,
    // empty or placeholder text gives no name.
    struct Case { QByteArray family; std::optional<QString> name; };
    const Case cases[] = {
        {QByteArray("MacBook Pro\0\0\0\n", 15), u("MacBook Pro")},
        {QByteArray("\0\0\0\0", 4), std::nullopt},
        {"  ThinkPad X1 Yoga \n", u("ThinkPad X1 Yoga")},
        {"To be filled by O.E.M.\n", std::nullopt},
        {"", std::nullopt},
    };
    const QString root = testenv::scratchDir() + "/product";
    // One scratch file is rewritten for each case. `Truncate` keeps a longer earlier value from
    // bleeding into a shorter one.
    QDir().mkpath(root + "/sys/class/dmi/id");
    for (const auto& c : cases) {
        QFile f(root + "/sys/class/dmi/id/product_family");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.family);
        f.close();
        // On failure the raw bytes are printed in hex, since NULs and spaces would not show.
        EXPECT_EQ(MacDeviceInfo::readProductName(platform::SysFs(root.toStdString())), c.name) << c.family.toHex().data();
    }
}

// The product version replaces the family as the product name only once `sys_vendor` names this
// vendor, and only while the version is not a placeholder.
TEST(MacDeviceInfo, LenovoNamesItsModelInTheVersion)
{
    const QString root = testenv::scratchDir() + "/lenovo";
    QDir().mkpath(root + "/sys/class/dmi/id");
    // `ASSERT_TRUE` inside the lambda returns only from the lambda, so a failed open skips the
    // write but not the rest of the test.
    auto write = [&](const char* file, const char* text) {
        QFile f(root + "/sys/class/dmi/id/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("product_family", "ThinkPad T14 Gen 3\n");
    write("product_version", "ThinkPad T14 Gen 3 (Intel)\n");
    EXPECT_EQ(MacDeviceInfo::readProductName(platform::SysFs(root.toStdString())), u("ThinkPad T14 Gen 3"));  // not Lenovo
    write("sys_vendor", "LENOVO\n");
    EXPECT_EQ(MacDeviceInfo::readProductName(platform::SysFs(root.toStdString())), u("ThinkPad T14 Gen 3 (Intel)"));
    write("product_version", "None\n");  // a template: the family stands
    EXPECT_EQ(MacDeviceInfo::readProductName(platform::SysFs(root.toStdString())), u("ThinkPad T14 Gen 3"));
    write("product_name", "System Product Name\n");
    write("board_name", "Default string\n");
    // With both product and board names being placeholders, the model falls back to `Linux`.
    EXPECT_EQ(MacDeviceInfo::read(platform::SysFs(root.toStdString())).modelIdentifier, "Linux");
    write("board_name", "21CF\n");
    // A real board name is then used as the model on its own.
    EXPECT_EQ(MacDeviceInfo::read(platform::SysFs(root.toStdString())).modelIdentifier, "21CF");
}

TEST(MacDeviceInfo, CurrentIsReadOnce)
{
    // `current()` hands back the same object on every call. On the machine running the test it
    // must see at least one core.
    const MacDeviceInfo& a = MacDeviceInfo::current();
    EXPECT_EQ(&a, &MacDeviceInfo::current());
    EXPECT_GE(a.totalCores, 1);
}
