#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace platform {

QString formatFixed(double value, int decimals)
{
    if (std::isnan(value)) return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (decimals < 0) decimals = 0;
    // Large enough for any double in fixed notation (309 integer digits) plus the decimals.
    char buf[400 + 64];
    if (decimals > 64) decimals = 64;
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return QString();
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString percentText(double fraction, int decimals)
{
    return formatFixed(fraction * 100.0, decimals) + u'%';
}

}  // namespace platform
