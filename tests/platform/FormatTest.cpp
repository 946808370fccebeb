#include "platform/ByteCount.h"
#include "platform/NumberFormat.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::ByteCountStyle;

TEST(FormatFixed, MatchesPrintfInAnyLocale)
{
    struct Case { double v; int d; const char* text; };
    const Case cases[] = {
        {0.5, 0, "0"}, {2.5, 0, "2"}, {1.5, 0, "2"}, {45.67, 0, "46"}, {45.67, 1, "45.7"},
        {-5, 0, "-5"}, {0.05, 1, "0.1"}, {1024.0, 1, "1024.0"}, {1e20, 0, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "nan"}, {std::numeric_limits<double>::infinity(), 1, "inf"},
    };
    const char* locales[] = {"C", "de_DE.UTF-8"};
    for (const char* loc : locales) {
        if (!std::setlocale(LC_NUMERIC, loc)) continue;  // the comma locale may not be installed
        for (const Case& c : cases)
            EXPECT_EQ(platform::formatFixed(c.v, c.d), QString::fromUtf8(c.text)) << c.v << " in " << loc;
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ByteCount, FileAndMemoryStyles)
{
    struct Case { int64_t bytes; ByteCountStyle style; const char* text; };
    const Case cases[] = {
        {0, ByteCountStyle::File, "0 KB"},
        {0, ByteCountStyle::Memory, "0 KB"},
        {512, ByteCountStyle::File, "512 字节"},
        {1000, ByteCountStyle::File, "1 KB"},
        {1023, ByteCountStyle::Memory, "1023 字节"},
        {1024, ByteCountStyle::Memory, "1 KB"},
        {1500, ByteCountStyle::File, "2 KB"},
        {999'999, ByteCountStyle::File, "1 MB"},
        {1'500'000, ByteCountStyle::File, "1.5 MB"},
        {2'000'000'000, ByteCountStyle::File, "2 GB"},
        {252'000'000'000, ByteCountStyle::File, "252 GB"},
        {1'234'567'890, ByteCountStyle::File, "1.23 GB"},
        {17'179'869'184, ByteCountStyle::Memory, "16 GB"},
        {25'769'803'776, ByteCountStyle::Memory, "24 GB"},
        {-1'500'000, ByteCountStyle::File, "-1.5 MB"},
        {3'000'000'000'000, ByteCountStyle::File, "3 TB"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::byteCountText(c.bytes, c.style), QString::fromUtf8(c.text)) << c.bytes;
    EXPECT_EQ(platform::byteCountText(std::numeric_limits<uint64_t>::max(), ByteCountStyle::File),
              platform::byteCountText(std::numeric_limits<int64_t>::max(), ByteCountStyle::File));
}
