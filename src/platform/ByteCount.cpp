#include "platform/ByteCount.h"

#include "platform/NumberFormat.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

QString trimZeros(QString s)
{
    if (!s.contains(u'.')) return s;
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

}  // namespace

QString byteCountText(int64_t bytes, ByteCountStyle style)
{
    if (bytes == 0) return QStringLiteral("0 KB");
    const double base = style == ByteCountStyle::File ? 1000.0 : 1024.0;
    const bool negative = bytes < 0;
    double magnitude = std::fabs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < base) return sign + QString::number(qint64(magnitude)) + QStringLiteral(" 字节");

    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    static const int decimals[] = {0, 1, 2, 2, 2};
    int unit = 0;
    double value = magnitude / base;
    while (unit < 4 && value >= base) {
        value /= base;
        ++unit;
    }
    QString text = formatFixed(value, decimals[unit]);
    // 999,999 bytes would print "1000 KB": such a value belongs to the next unit.
    if (unit < 4 && text.toDouble() >= base) {
        ++unit;
        value /= base;
        text = formatFixed(value, decimals[unit]);
    }
    return sign + trimZeros(text) + u' ' + QLatin1String(units[unit]);
}

QString byteCountText(uint64_t bytes, ByteCountStyle style)
{
    constexpr uint64_t maxSigned = uint64_t(std::numeric_limits<int64_t>::max());
    return byteCountText(int64_t(bytes > maxSigned ? maxSigned : bytes), style);
}

}  // namespace platform
