/*
 * Turns percentages, byte rates and thermal states into display text, leaving number formatting to
 * platform helpers.
 */
#include "monitor/Formatters.h"

#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <cmath>

QString percentText(double fraction, int decimals)
{
    return platform::percentText(fraction, decimals);
}

QString rateText(double bytesPerSecond)
{
    // NaN and anything below 1024, negatives included, are shown as whole bytes: 512 gives "512
    // B/s".
    if (std::isnan(bytesPerSecond) || bytesPerSecond < 1024)
        return platform::formatFixed(bytesPerSecond, 0) + QStringLiteral(" B/s");
    static const char* const units[] = {"KB/s", "MB/s", "GB/s"};
    double value = bytesPerSecond / 1024;
    int unit = 0;
    // Divides by 1024 and stops at GB/s: 3,145,728 gives "3.0 MB/s".
    while (unit < 2 && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    return platform::formatFixed(value, 1) + u' ' + QLatin1String(units[unit]);
}

QString thermalStateLabel(int state)
{
    // States 0 to 3 each get their own label; any other value gets the fallback label.
    switch (state) {
    case 0: return L("正常");
    case 1: return L("微热");
    case 2: return L("较热");
    case 3: return L("过热");
    default: return L("未知");
    }
}
