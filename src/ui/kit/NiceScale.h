#pragma once

#include "monitor/History.h"

#include <optional>
#include <vector>

namespace ui {

struct NiceScale {
    double top = 0;
    double step = 1;
    bool operator==(const NiceScale&) const = default;
};

// A round top for a value axis over the samples: 8 % headroom over the largest finite value, at least
// `floor`, in units of powers of `base` (1024: bytes, KB, MB, GB, never larger) and steps of 1, 2, 5
// or 10 of a power of ten. A NaN floor counts as no floor. An axis with nothing positive to show
// has top 0.
NiceScale niceScale(const std::vector<Sample>& samples, double floor, double base);
NiceScale niceScale(const std::vector<const std::vector<Sample>*>& series, double floor, double base);
// The same from the largest finite value (none: no sample).
NiceScale niceScaleOfLargest(std::optional<double> largest, double floor, double base);

}  // namespace ui
