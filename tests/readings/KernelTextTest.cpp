#include "readings/linux/KernelText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using linuxsys::procfs::parseCpuList;

namespace {

std::vector<int64_t> span(int64_t first, int64_t last)
{
    std::vector<int64_t> out;
    for (int64_t c = first; c <= last; ++c) out.push_back(c);
    return out;
}

}  // namespace

// Lists that end at INT64_MAX once spun for ever; numbers past what any kernel gives are a broken file.
TEST(CpuList, ReadsListsAndRefusesNumbersPastAnyKernel)
{
    struct Case {
        std::string text;
        std::optional<std::vector<int64_t>> cpus;
    };
    const Case cases[] = {
        {"0-3,8,10-11\n", std::vector<int64_t>{0, 1, 2, 3, 8, 10, 11}},
        {"", std::vector<int64_t>{}},
        {"65535", std::vector<int64_t>{65535}},
        {"0-65535", span(0, 65535)},
        {"9223372036854775807", std::nullopt},
        {"0-9223372036854775807", std::nullopt},
        {"9223372036854775806-9223372036854775807", std::nullopt},
        {"65536", std::nullopt},
        {"65535-65536", std::nullopt},
        {"0-65535,0-65535", std::nullopt},  // more cpus than any kernel numbers
        {"-1", std::nullopt},
        {"3-1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCpuList(c.text), c.cpus) << c.text;
}
