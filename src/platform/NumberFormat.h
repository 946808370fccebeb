#pragma once

#include <QString>

namespace platform {

// printf's "%.<decimals>f" with a full stop whatever the process locale is (printf's own
// round-half-even on the exact binary value, "nan"/"inf" for non-finite values).
QString formatFixed(double value, int decimals);

// A 0…1 fraction as a percentage: "%.<decimals>f%%" of fraction × 100 ("12%" for 0.125).
QString percentText(double fraction, int decimals);

}  // namespace platform
