#include "monitor/Formatters.h"
#include "monitor/History.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

TEST(Formatters, PercentAndRateInAnyLocale)
{
    struct P { double f; int d; const char* text; };
    const P percents[] = {
        {0.4567, 0, "46%"}, {0.4567, 1, "45.7%"}, {1.5, 0, "150%"}, {0.005, 0, "0%"}, {std::nan(""), 0, "nan%"},
    };
    struct R { double rate; const char* text; };
    const R rates[] = {
        {512, "512 B/s"}, {1536, "1.5 KB/s"}, {1048575, "1024.0 KB/s"}, {1048576, "1.0 MB/s"},
        {5e9, "4.7 GB/s"}, {-5, "-5 B/s"}, {2.0 * 1024 * 1024 * 1024 * 1024, "2048.0 GB/s"},
        {std::nan(""), "nan B/s"},
    };
    for (const char* loc : {"C", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, loc)) continue;
        for (const P& p : percents) EXPECT_EQ(percentText(p.f, p.d), QString::fromUtf8(p.text)) << loc;
        for (const R& r : rates) EXPECT_EQ(rateText(r.rate), QString::fromUtf8(r.text)) << loc;
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Formatters, ThermalLabel)
{
    const char* words[] = {"正常", "微热", "较热", "过热"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(thermalStateLabel(i), QString::fromUtf8(words[i]));
    EXPECT_EQ(thermalStateLabel(4), "未知");
    EXPECT_EQ(thermalStateLabel(-1), "未知");
}

TEST(History, KeepsTheLastCapacitySamplesWithRunningIds)
{
    History h(60);
    for (int i = 0; i < 61; ++i) h.append(i, Date{double(i)});
    EXPECT_EQ(h.samples.front().id, 1);
    EXPECT_EQ(h.samples.back().id, 60);

    History big(60);
    for (int i = 0; i < 1000; ++i) big.append(i, Date{double(i)});
    EXPECT_EQ(big.nextID, 1000);
    ASSERT_EQ(big.samples.size(), 60u);
    EXPECT_EQ(big.samples.front().id, 940);
    EXPECT_EQ(big.samples.back().id, 999);
}

TEST(History, MaximumAgeKeepsTheSampleExactlyAtTheCutoff)
{
    History h(60, 60.0);
    h.append(1, Date{100});
    h.append(2, Date{139.5});
    h.append(3, Date{140});
    h.append(4, Date{200});  // cutoff 140: 100 and 139.5 go, 140 stays
    ASSERT_EQ(h.samples.size(), 2u);
    EXPECT_EQ(h.samples[0].value, 3);
    EXPECT_EQ(h.samples[1].id, 3);
}

TEST(History, PeakAndCopies)
{
    History h(60);
    EXPECT_EQ(h.peak(), 0);
    for (double v : {0.2, 0.7, 0.7, 0.1}) h.append(v, Date{0});
    EXPECT_EQ(h.peak(), 0.7);
    History copy = h;
    h.append(5, Date{1});
    EXPECT_EQ(copy.samples.size(), 4u);
    EXPECT_EQ(copy.peak(), 0.7);
}
