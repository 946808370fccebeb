#pragma once

#include <QTimeZone>
#include <optional>
#include <vector>

namespace ui::chart {

// About `count` round times (Unix seconds) between low and high inclusive, on the local wall clock:
// steps of 1, 2, 5, 10, 15 or 30 minutes, 1, 2, 3, 6 or 12 hours, or 1, 2 or 3 days, each aligned
// on local midnight, so zones with half-hour offsets and days with a clock change still get round
// labels. `zone` absent means the process's local time.
std::vector<double> localTimeTicks(double low, double high, int count,
                                   const std::optional<QTimeZone>& zone = std::nullopt);

// The step those ticks use, in seconds.
double localTimeTickStep(double span, int count);

}  // namespace ui::chart
