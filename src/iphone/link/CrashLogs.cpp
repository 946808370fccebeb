#include "iphone/link/AFCClient.h"
#include "iphone/link/IPhoneReader.h"

#include <QDate>
#include <QRegularExpression>

namespace iphone::IPhoneReader {

namespace {

bool startsWithAny(const QString& name, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p))) return true;
    return false;
}

// The day of the first yyyy-MM-dd in the name. Its digits are read here rather than by the date
// format's parser, which costs microseconds a name where a folder may hold hundreds of thousands; as
// that parser does, only ASCII digits make a date.
std::optional<QDate> dayIn(const QString& name)
{
    if (name.size() < 10) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const QStringView text = m.capturedView();
    auto number = [&](qsizetype from, qsizetype count) -> std::optional<int> {
        int value = 0;
        for (const QChar c : text.mid(from, count)) {
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!year || !month || !day) return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

// A name's date is its day's local midnight, so days compare as those instants do: the oldest day
// gives the oldest midnight, and a day is past the cutoff when it comes after the cutoff's own day.
CrashLogTally::CrashLogTally(Date now) : cutoffDay_((now - 2'592'000.0).toDateTime().toLocalTime().date()) {}

void CrashLogTally::add(const QString& name)
{
    CrashLogSummary& s = summary_;
    const std::optional<QDate> day = dayIn(name);
    if (day && (!oldestDay_.isValid() || *day < oldestDay_)) oldestDay_ = *day;
    if (startsWithAny(name, {"panic-full", "panic-base"})) {
        ++s.kernelPanics;
        if (day && *day > cutoffDay_) ++s.recentKernelPanics;
    } else if (startsWithAny(name, {"SystemMemoryReset", "ResetCounter", "WatchdogReset"})) {
        ++s.systemResets;
    } else if (name.endsWith(QLatin1String(".ips")) && !name.contains(QLatin1String("_resource"))
               && !startsWithAny(name, {"JetsamEvent", "WiFiLQMMetrics", "Analytics", "SFA-", "log-", "xp_",
                                        "proactive_", "ota_", "DiagnosticLogs", "ProxiedDevice", "Assistant",
                                        "Retired", "stacks", "ExcResource", "LowBatteryLog", "powerlog"})) {
        ++s.appCrashes;
    }
}

CrashLogSummary CrashLogTally::summary() const
{
    CrashLogSummary s = summary_;
    if (oldestDay_.isValid()) s.oldest = Date::fromDateTime(oldestDay_.startOfDay(Qt::LocalTime));
    return s;
}

DeviceResult<CrashLogSummary> readCrashLogs(ByteStream& lockdown, const USBMux::Device& device,
                                            const USBMux::PairRecord& record, Date now,
                                            const USBMux::Endpoint& endpoint)
{
    // The mover gathers new reports into the copy folder and says so with 4 bytes; whatever it does,
    // the listing goes on.
    if (auto mover = startService(QStringLiteral("com.apple.crashreportmover"), lockdown, device, record, endpoint)) {
        (void)mover.value()->read(4);
        mover.value()->close();
    }
    auto copy = startService(QStringLiteral("com.apple.crashreportcopymobile"), lockdown, device, record, endpoint);
    if (!copy) return copy.error();
    // The names are counted as they are split off each listing; none is kept.
    AFCClient afc(copy.value());
    CrashLogTally tally(now);
    if (auto failed = afc.forEachEntry(QStringLiteral("/"), [&](const QString& name) { tally.add(name); })) {
        copy.value()->close();
        return *failed;
    }
    // "/Retired" counts only when all of it could be listed.
    CrashLogTally withRetired = tally;
    if (!afc.forEachEntry(QStringLiteral("/Retired"), [&](const QString& name) { withRetired.add(name); }))
        tally = withRetired;
    copy.value()->close();
    return tally.summary();
}

}  // namespace iphone::IPhoneReader
