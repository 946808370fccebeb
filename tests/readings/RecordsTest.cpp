/*
 * Checks the value semantics of the reading records: equality that looks inside optionals and
 * nested lists, the figures DiskHealth derives from its raw counters, and how storageFreeFraction
 * handles a zero or overfull total.
 */
#include "readings/AccessoryBattery.h"
#include "readings/CPUSampler.h"
#include "readings/DiskHealth.h"
#include "readings/DiskIOSampler.h"
#include "readings/GPUReading.h"
#include "readings/MacComponentInfo.h"
#include "readings/MacDeviceInfo.h"
#include "readings/MacDiskInfo.h"
#include "readings/MacSensors.h"
#include "readings/MemoryReading.h"
#include "readings/NetworkSampler.h"
#include "readings/PowerReading.h"
#include "readings/ProcessSampler.h"
#include "readings/StorageReading.h"

#include <gtest/gtest.h>

TEST(Records, EqualityCoversOptionalsAndNestedLists)
{
    using Part = AccessoryBattery::Part;
    AccessoryBattery a{"AirPods", AccessoryBattery::Kind::headphones, {Part{QString("左"), 0.8}, Part{std::nullopt, 0.8}}};
    AccessoryBattery b = a;
    EXPECT_EQ(a, b);
    b.parts[1].label = QString();  // present but empty is not absent
    EXPECT_NE(a, b);

    EXPECT_EQ(MacComponentInfo{}, MacComponentInfo{});
    MacComponentInfo c;
    c.trimSupported = false;
    // Setting trimSupported to false must differ from a default record, so an unset value and
    // false are kept apart.
    EXPECT_NE(c, MacComponentInfo{});

    SensorReading s{TemperatureGroup{50, 52}, std::nullopt, std::nullopt, std::nullopt, {FanReading{1, 2000, 0, 0}}};
    SensorReading t = s;
    EXPECT_EQ(s, t);
    t.fans[0].id = 0;
    EXPECT_NE(s, t);
}

TEST(Records, DiskHealthDerivedValuesAndWideCounters)
{
    DiskHealth h;
    h.percentageUsed = 130;
    h.availableSpare = 11;
    h.availableSpareThreshold = 10;
    // A drive 130% used reports 0 life remaining, not a negative value, and spare 11 above
    // threshold 10 is no problem.
    EXPECT_EQ(h.lifeRemaining(), 0);
    EXPECT_FALSE(h.hasProblem());
    h.percentageUsed = 3;
    h.availableSpare = 10;
    EXPECT_EQ(h.lifeRemaining(), 97);
    // Spare equal to its threshold already counts as a problem, even at 97% life remaining.
    EXPECT_TRUE(h.hasProblem());
    // Hours beyond INT64_MAX survive unchanged, so the counter is read as unsigned 64-bit.
    h.powerOnHours = (uint64_t(1) << 63) + 5;
    EXPECT_GT(h.powerOnHours, uint64_t(INT64_MAX));
}

TEST(Records, StorageFreeFraction)
{
    // 0.28 is 140 free out of 500.
    EXPECT_DOUBLE_EQ(storageFreeFraction(StorageReading{500, 140, 40}), 0.28);
    // A zero total yields 1.0 instead of dividing by zero, and free above total is clamped to 1.0.
    EXPECT_DOUBLE_EQ(storageFreeFraction(StorageReading{0, 0, std::nullopt}), 1.0);
    EXPECT_DOUBLE_EQ(storageFreeFraction(StorageReading{100, 120, std::nullopt}), 1.0);
}
