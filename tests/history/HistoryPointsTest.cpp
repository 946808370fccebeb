/*
 * Tests history::points, which returns either the stored records inside a closed date range or,
 * given a bucket size, one merged record per bucket. It also tests the bucketKey, bucketGroups and
 * bucketRecord helpers. Bucket edges are multiples of the size counted from the Unix epoch, so
 * base is itself a bucket start and every bucket time can be predicted. BucketFieldRules traces
 * how each field merges: plain means, means over only the records that have a value, the highest
 * pressure level, the last record's battery, and the most frequent top app.
 */
#include "HistoryFixtures.h"
#include "history/HistoryPoints.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

// A day far from any epoch edge, on a quarter hour of UTC.
constexpr double k = 1'900'000;  // bucket number
constexpr double base = k * 900;

// A domain reaching a million seconds either side of base covers every record these tests use.
DateRange wide() { return {Date::fromUnix(base - 1e6), Date::fromUnix(base + 1e6)}; }

}  // namespace

TEST(HistoryPoints, EmptyStoreOrEmptyDomainGiveNothing)
{
    EXPECT_TRUE(history::points({}, wide(), std::nullopt).empty());
    EXPECT_TRUE(history::points({}, wide(), 900).empty());
    const std::vector<HistoryRecord> records{recordAtUnix(base)};
    const DateRange before{Date::fromUnix(base - 100), Date::fromUnix(base - 1)};
    EXPECT_TRUE(history::points(records, before, std::nullopt).empty());
    EXPECT_TRUE(history::points(records, before, 900).empty());
}

TEST(HistoryPoints, RawPointsAreTheStoredRecordsOfTheClosedDomain)
{
    std::vector<HistoryRecord> records = minutes(Date::fromUnix(base), 5);
    // The extra fields on records 2 and 3 show that raw points come back unchanged, compared as
    // whole records.
    records[2].topApp = QStringLiteral("Safari");
    records[3].battery = 0.5;
    const DateRange domain{records[1].time, records[3].time};
    const auto got = history::points(records, domain, std::nullopt);
    ASSERT_EQ(got.size(), 3u);  // both ends included
    EXPECT_EQ(got[0], records[1]);
    EXPECT_EQ(got[1], records[2]);
    EXPECT_EQ(got[2], records[3]);
}

TEST(HistoryPoints, BucketEdgesFollowTheUnixEpoch)
{
    // A record at exactly k × 900 opens bucket k; one a millisecond earlier closes bucket k − 1.
    const std::vector<HistoryRecord> records{recordAtUnix(base - 0.001, 0.2), recordAtUnix(base, 0.8)};
    EXPECT_EQ(history::bucketKey(records[0].time, 900), k - 1);
    EXPECT_EQ(history::bucketKey(records[1].time, 900), k);
    const auto got = history::points(records, wide(), 900);
    ASSERT_EQ(got.size(), 2u);
    // Each merged record carries its bucket's start time, not the times of its records.
    EXPECT_DOUBLE_EQ(got[0].time.toUnix(), base - 900);
    EXPECT_DOUBLE_EQ(got[0].cpu, 0.2);
    EXPECT_DOUBLE_EQ(got[1].time.toUnix(), base);
    EXPECT_DOUBLE_EQ(got[1].cpu, 0.8);
}

TEST(HistoryPoints, PartialEdgeBucketStartsBeforeTheDomain)
{
    // base + 700 falls in the bucket starting at base, before the domain. The record at base + 100
    // shares that bucket but lies outside the domain, so it is left out of the mean.
    const std::vector<HistoryRecord> records{recordAtUnix(base + 100, 0.9), recordAtUnix(base + 700, 0.3)};
    const DateRange domain{Date::fromUnix(base + 600), Date::fromUnix(base + 5000)};
    const auto got = history::points(records, domain, 900);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(got[0].time.toUnix(), base);  // 600 s before the domain's start
    EXPECT_DOUBLE_EQ(got[0].cpu, 0.3);             // only the record inside the domain counts
}

TEST(HistoryPoints, SingleRecordBucketKeepsItsValues)
{
    HistoryRecord r = recordAtUnix(base + 120, 0.25);
    r.pressureLevel = 1;
    r.temperature = 55;
    r.battery = 0.8;
    r.down = 10;
    r.up = 20;
    r.diskRead = 30;
    r.diskWrite = 40;
    r.topApp = QStringLiteral("Xcode");
    r.gpu = 0.3;
    r.power = 9;
    r.thermalLevel = 2;
    r.storageFreeFraction = 0.4;
    r.peakTemperature = 70;
    // A lone record keeps its values, except that its time moves to the bucket start and three
    // fields are dropped.
    const auto got = history::points({r}, wide(), 900);
    ASSERT_EQ(got.size(), 1u);
    HistoryRecord expected = r;
    expected.time = Date::fromUnix(base);
    expected.thermalLevel.reset();  // never carried by a bucket
    expected.storageFreeFraction.reset();
    expected.peakTemperature.reset();
    EXPECT_EQ(got[0], expected);
}

TEST(HistoryPoints, BucketFieldRules)
{
    std::vector<HistoryRecord> group;
    // cpu cycles through 0, 0.1 and 0.2 across the 15 minutes, each value five times.
    for (int i = 0; i < 15; ++i) group.push_back(recordAtUnix(base + 60.0 * i, 0.1 * (i % 3)));
    group[4].power = 12;            // 1 of 15 has power → 12, not 12/15
    group[0].pressureLevel = 0;     // levels 0, 2, 1 → 2
    group[5].pressureLevel = 2;
    group[9].pressureLevel = 1;
    group[3].battery = 0.9;         // the last record has no battery → none
    group[2].topApp = QStringLiteral("B");
    group[6].topApp = QStringLiteral("A");
    group[7].topApp = QStringLiteral("A");
    group[8].topApp = QStringLiteral("B");  // 2 : 2, first met wins
    group[1].temperature = 40;
    group[2].temperature = 50;
    const auto got = history::points(group, wide(), 900);
    ASSERT_EQ(got.size(), 1u);
    const HistoryRecord& b = got[0];
    EXPECT_EQ(b.power, 12.0);
    EXPECT_EQ(b.pressureLevel, 2);
    EXPECT_FALSE(b.battery.has_value());
    EXPECT_EQ(b.topApp, QStringLiteral("B"));
    // Temperature averages only the two records that have one: (40 + 50) / 2 = 45.
    EXPECT_EQ(b.temperature, 45.0);
    EXPECT_FALSE(b.gpu.has_value());  // no record had one: none, not 0
    EXPECT_NEAR(b.cpu, 0.1, 1e-12);   // (0 + 0.1 + 0.2) × 5 / 15
    EXPECT_DOUBLE_EQ(b.memory, 0.4);
}

TEST(HistoryPoints, BucketRecordOfAMissingKeyIsNone)
{
    const std::vector<HistoryRecord> records{recordAtUnix(base)};
    const auto groups = history::bucketGroups(records, 900);
    // A key with no group gives nullopt rather than an empty record.
    EXPECT_TRUE(history::bucketRecord(k, groups, 900).has_value());
    EXPECT_FALSE(history::bucketRecord(k + 1, groups, 900).has_value());
}

TEST(HistoryPoints, AWeekFoldsIntoAtMost673AscendingBuckets)
{
    const Date start = Date::fromUnix(base + 37);
    // 10080 minutes make a week of 604800 s. Starting 37 s into a bucket, the week touches 672 or
    // 673 buckets, each one 900 s after the one before.
    const auto records = minutes(start, 10080);
    const DateRange domain{start, start + 604800};
    const auto got = history::points(records, domain, 900);
    EXPECT_LE(got.size(), 673u);
    EXPECT_GE(got.size(), 672u);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i].time - got[i - 1].time, 900);
}
