/*
 * Prepares the history records for plotting. points keeps those inside the domain and, given a
 * positive bucket length, groups them by the floor of Unix time over that length, then folds each
 * group into one record with bucketRecord. The groups hold pointers into the caller's records, so
 * those records must outlive them. Keys are collected in first-seen order and then sorted, so the
 * output ascends by bucket whatever the hash map's order.
 */
#include "history/HistoryPoints.h"

#include <algorithm>
#include <cmath>

namespace history {

namespace {

// Mean over the records that carry the field; none when none does.
template <class Field>
std::optional<double> meanOfPresent(const std::vector<const HistoryRecord*>& group, Field field)
{
    double sum = 0;
    int count = 0;
    for (const HistoryRecord* r : group) {
        if (const auto& v = r->*field) {
            sum += *v;
            ++count;
        }
    }
    // A group where no record carries the field returns none instead of dividing by zero.
    if (count == 0) return std::nullopt;
    return sum / count;
}

template <class Field>
double meanOfAll(const std::vector<const HistoryRecord*>& group, Field field)
{
    double sum = 0;
    for (const HistoryRecord* r : group) sum += r->*field;
    // The division needs a non-empty group; bucketRecord rejects empty ones before it calls here.
    return sum / double(group.size());
}

// The most frequent name; among equally frequent names the one met first, so the result does not
// depend on a hash order.
std::optional<QString> mostFrequentApp(const std::vector<const HistoryRecord*>& group)
{
    std::vector<std::pair<QString, int>> counts;
    for (const HistoryRecord* r : group) {
        if (!r->topApp) continue;
        // A linear search keeps names in first-seen order, which the tie rule below depends on; a
        // name appearing twice adds to one count.
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == *r->topApp; });
        if (it == counts.end())
            counts.emplace_back(*r->topApp, 1);
        else
            ++it->second;
    }
    if (counts.empty()) return std::nullopt;
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return best->first;
}

void keepInside(const std::vector<HistoryRecord>& records, DateRange domain,
                std::vector<const HistoryRecord*>& out)
{
    for (const HistoryRecord& r : records)
        if (domain.contains(r.time)) out.push_back(&r);
}

}  // namespace

double bucketKey(Date time, double bucketLength)
{
    // Flooring gives whole bucket indices: with 900 s buckets, Unix times 1800 to 2699 all get key
    // 2, and times before 1970 get negative keys.
    return std::floor(time.toUnix() / bucketLength);
}

BucketGroups bucketGroups(const std::vector<HistoryRecord>& records, double bucketLength)
{
    BucketGroups groups;
    // Records are appended in input order, so each group's last element is the latest record when
    // the input ascends.
    for (const HistoryRecord& r : records) groups[bucketKey(r.time, bucketLength)].push_back(&r);
    return groups;
}

std::optional<HistoryRecord> bucketRecord(double key, const BucketGroups& groups, double bucketLength)
{
    const auto found = groups.find(key);
    if (found == groups.end() || found->second.empty()) return std::nullopt;
    const std::vector<const HistoryRecord*>& group = found->second;

    HistoryRecord out;
    // The bucket is stamped at its start rather than at its records' mean time: key 2 with 900 s
    // gives Unix time 1800.
    out.time = Date::fromUnix(key * bucketLength);
    out.cpu = meanOfAll(group, &HistoryRecord::cpu);
    out.memory = meanOfAll(group, &HistoryRecord::memory);
    // Pressure keeps the highest level present instead of a mean, so a single level-2 record marks
    // the whole bucket at level 2.
    for (const HistoryRecord* r : group)
        if (r->pressureLevel && (!out.pressureLevel || *r->pressureLevel > *out.pressureLevel))
            out.pressureLevel = r->pressureLevel;
    out.temperature = meanOfPresent(group, &HistoryRecord::temperature);
    // Battery takes the last record's value instead of an average.
    out.battery = group.back()->battery;
    out.down = meanOfAll(group, &HistoryRecord::down);
    out.up = meanOfAll(group, &HistoryRecord::up);
    out.diskRead = meanOfAll(group, &HistoryRecord::diskRead);
    out.diskWrite = meanOfAll(group, &HistoryRecord::diskWrite);
    out.topApp = mostFrequentApp(group);
    out.gpu = meanOfPresent(group, &HistoryRecord::gpu);
    out.power = meanOfPresent(group, &HistoryRecord::power);
    // thermalLevel, storageFreeFraction and peakTemperature stay none: only the event view, which
    // is never bucketed, charts them.
    return out;
}

std::vector<HistoryRecord> points(const std::vector<HistoryRecord>& records, DateRange domain,
                                  std::optional<double> bucketLength)
{
    std::vector<const HistoryRecord*> kept;
    keepInside(records, domain, kept);
    std::vector<HistoryRecord> out;
    // A missing, zero, negative or NaN length returns the kept records as copies, unbucketed.
    if (!bucketLength || !(*bucketLength > 0)) {
        out.reserve(kept.size());
        for (const HistoryRecord* r : kept) out.push_back(*r);
        return out;
    }
    BucketGroups groups;
    std::vector<double> keys;
    for (const HistoryRecord* r : kept) {
        const double key = bucketKey(r->time, *bucketLength);
        auto& group = groups[key];
        // A group that is still empty means the key is new, so each key is listed exactly once.
        if (group.empty()) keys.push_back(key);
        group.push_back(r);
    }
    // Iteration over the unordered map has no order, so the sorted key list decides the output
    // order.
    std::sort(keys.begin(), keys.end());
    out.reserve(keys.size());
    for (double key : keys)
        if (auto record = bucketRecord(key, groups, *bucketLength)) out.push_back(std::move(*record));
    return out;
}

}  // namespace history
