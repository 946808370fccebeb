#include "readings/StorageReading.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t GB = 1000 * 1000 * 1000;
constexpr auto none = std::nullopt;

}  // namespace

TEST(StorageReading, FromCapacities)
{
    struct Case {
        const char* what;
        VolumeCapacities in;
        std::optional<StorageReading> out;
    };
    const Case cases[] = {
        {"purgeable space on top of the free space", {500 * GB, 100 * GB, 140 * GB}, StorageReading{500 * GB, 140 * GB, 40 * GB}},
        {"important figure below the plain one", {500 * GB, 100 * GB, 80 * GB}, StorageReading{500 * GB, 100 * GB, 0}},
        {"no important figure", {500 * GB, 100 * GB, none}, StorageReading{500 * GB, 100 * GB, 0}},
        {"no plain figure", {500 * GB, none, 140 * GB}, StorageReading{500 * GB, 140 * GB, none}},
        {"important figure above the total", {500 * GB, 100 * GB, 600 * GB}, StorageReading{500 * GB, 500 * GB, 400 * GB}},
        {"plain figure of -1", {500 * GB, -1, none}, StorageReading{500 * GB, 0, 0}},
        {"plain figure above the total", {500 * GB, 600 * GB, none}, StorageReading{500 * GB, 500 * GB, 0}},
        {"no total", {none, 100 * GB, 140 * GB}, none},
        {"zero total", {0, 0, 0}, none},
        {"no available figure", {500 * GB, none, none}, none},
    };
    for (const auto& c : cases) EXPECT_EQ(StorageReading::fromCapacities(c.in), c.out) << c.what;
}

TEST(StorageReading, StatvfsOfTheGivenFolder)
{
    std::string asked;
    struct statvfs st {};
    st.f_frsize = 4096;
    st.f_bsize = 1 << 20;  // the preferred I/O size, not the unit of the counts
    st.f_blocks = 1000;
    st.f_bfree = 300;      // includes the blocks reserved for root
    st.f_bavail = 250;
    auto hook = [&](const std::string& path) -> std::optional<struct statvfs> {
        asked = path;
        return st;
    };
    // 700 used + 250 available: the 50 reserved for root are not counted as used.
    EXPECT_EQ(StorageReading::read("/home/ada", hook), (StorageReading{3891200, 1024000, 0}));
    EXPECT_EQ(asked, "/home/ada");

    st.f_blocks = 0;
    st.f_bfree = 0;
    st.f_bavail = 0;
    EXPECT_EQ(StorageReading::read("/home/ada", hook), std::nullopt);
    st.f_blocks = ~fsblkcnt_t(0);  // too large to count in bytes
    EXPECT_EQ(StorageReading::read("/home/ada", hook), std::nullopt);
    EXPECT_EQ(StorageReading::read("/home/ada", [](const std::string&) { return std::optional<struct statvfs>(); }),
              std::nullopt);
}
