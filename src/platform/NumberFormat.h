#pragma once

#include <QString>

namespace platform {

// printf's "%.<decimals>f" with a full stop whatever the process locale is (printf's own
// round-half-even on the exact binary value, "nan"/"inf" for non-finite values).
QString formatFixed(double value, int decimals);

}  // namespace platform
