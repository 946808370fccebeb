/*
 * Builds this machine's identity facts once and formats the core counts for display.
 */
#include "readings/MacDeviceInfo.h"

#include "platform/Text.h"

namespace {

// Fills each %lld in turn with the next number; extra numbers are dropped and extra placeholders
// stay, so {12} on "%lld 核" gives "12 核".
QString withNumbers(QString format, std::initializer_list<int64_t> numbers)
{
    for (int64_t n : numbers) {
        qsizetype at = format.indexOf(QLatin1String("%lld"));
        if (at < 0) break;
        format.replace(at, 4, QString::number(n));
    }
    return format;
}

}  // namespace

const MacDeviceInfo& MacDeviceInfo::current()
{
    static const MacDeviceInfo info = read(platform::SysFs::system());
    return info;
}

QString MacDeviceInfo::coreSummary() const
{
    if (performanceCores && efficiencyCores && *efficiencyCores >= 1)
        return withNumbers(L("%lld 性能核 + %lld 能效核"), {*performanceCores, *efficiencyCores});
    return withNumbers(L("%lld 核"), {totalCores});
}
