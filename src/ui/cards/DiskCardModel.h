#pragma once

#include "ui/cards/CardModel.h"

#include "readings/DiskHealth.h"
#include "readings/DiskIOSampler.h"
#include "readings/MacDiskInfo.h"
#include "readings/StorageReading.h"

#include <optional>
#include <vector>

namespace ui::cards {

// The SSD health section: one caption without data, else the badge, the life bar and the rows.
struct DiskHealthModel {
    bool present = false;
    QString caption;  // without data
    QString badge;
    Tone badgeTone = Tone::green;
    double lifeFraction = 0;
    Tone lifeTone = Tone::green;
    std::vector<RowModel> rows;

    bool operator==(const DiskHealthModel&) const = default;
};

struct DiskCardModel {
    // Throughput: the two rates and the chart, or the footnote when there is no reading.
    bool hasThroughput = false;
    QString footnote;
    double readRate = 0;
    double writeRate = 0;
    bool showStorage = false;
    std::vector<RowModel> rows;  // identity and totals, without dots
    DiskHealthModel health;

    bool operator==(const DiskCardModel&) const = default;
};

// life ≥ 50 green, 20…49 yellow, ≤ 19 red.
Tone lifeTone(int64_t life);
DiskHealthModel diskHealthModel(const std::optional<DiskHealth>& health);
DiskCardModel diskCardModel(const std::optional<DiskIOReading>& io, const std::optional<StorageReading>& storage,
                            const MacDiskInfo& info, const std::optional<DiskHealth>& health);

}  // namespace ui::cards
