#include "platform/OwnCpu.h"

#include <gtest/gtest.h>

TEST(OwnCpu, CpuTimeOverElapsedTime)
{
    struct Step {
        std::optional<double> cpu;
        double now;
        double expected;
    };
    const Step steps[] = {
        {10.0, 100.0, 0},             // first sample
        {11.5, 103.0, 0.5},           // half a core
        {17.5, 106.0, 2.0},           // two cores
        {std::nullopt, 109.0, 0},     // failed read
        {20.0, 112.0, 0},             // no previous value
        {20.0, 112.0, 0},             // no time passed
        {19.0, 115.0, 0},             // a counter that went back
        {19.3, 118.0, 0.1},
    };
    size_t i = 0;
    platform::OwnCpuMeter meter({[&] { return steps[i].cpu; }, [&] { return steps[i].now; }});
    for (; i < std::size(steps); ++i) EXPECT_NEAR(meter.sample(), steps[i].expected, 1e-9) << "step " << i;
}

TEST(OwnCpu, SystemMeterStartsAtZeroAndIsNeverNegative)
{
    platform::OwnCpuMeter meter;
    EXPECT_EQ(meter.sample(), 0);
    volatile double sink = 0;
    for (int k = 0; k < 200000; ++k) sink = sink + k;
    EXPECT_GE(meter.sample(), 0);
}
