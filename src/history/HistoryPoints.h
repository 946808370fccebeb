#pragma once

#include "monitor/HistoryRecord.h"
#include "platform/Date.h"

#include <optional>
#include <unordered_map>
#include <vector>

// A closed span of time; both ends belong to it.
struct DateRange {
    Date lower;
    Date upper;
    bool contains(Date d) const { return lower <= d && d <= upper; }
    double length() const { return upper - lower; }
    bool operator==(const DateRange&) const = default;
};

namespace history {

// Records of one bucket, in input order, by bucket key (whole multiples of the bucket length
// since 1970, so week buckets are UTC quarter hours whatever the domain).
using BucketGroups = std::unordered_map<double, std::vector<const HistoryRecord*>>;

double bucketKey(Date time, double bucketLength);
BucketGroups bucketGroups(const std::vector<HistoryRecord>& records, double bucketLength);
// One record standing for the group of `key`; none when there is no such group or it is empty.
std::optional<HistoryRecord> bucketRecord(double key, const BucketGroups& groups, double bucketLength);

// What the charts plot: the records inside `domain` (ascending, as stored), folded into buckets of
// `bucketLength` seconds when one is given.
std::vector<HistoryRecord> points(const std::vector<HistoryRecord>& records, DateRange domain,
                                  std::optional<double> bucketLength);

}  // namespace history
