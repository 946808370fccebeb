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

// The first yyyy-MM-dd in the name, as local midnight of that day.
std::optional<Date> dateIn(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day = QDate::fromString(m.captured(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return std::nullopt;
    return Date::fromDateTime(day.startOfDay(Qt::LocalTime));
}

}  // namespace

CrashLogTally::CrashLogTally(Date now) : cutoff_(now - 2'592'000.0) {}

void CrashLogTally::add(const QString& name)
{
    CrashLogSummary& s = summary_;
    const std::optional<Date> date = dateIn(name);
    if (date && (!s.oldest || *date < *s.oldest)) s.oldest = date;
    if (startsWithAny(name, {"panic-full", "panic-base"})) {
        ++s.kernelPanics;
        if (date && *date > cutoff_) ++s.recentKernelPanics;
    } else if (startsWithAny(name, {"SystemMemoryReset", "ResetCounter", "WatchdogReset"})) {
        ++s.systemResets;
    } else if (name.endsWith(QLatin1String(".ips")) && !name.contains(QLatin1String("_resource"))
               && !startsWithAny(name, {"JetsamEvent", "WiFiLQMMetrics", "Analytics", "SFA-", "log-", "xp_",
                                        "proactive_", "ota_", "DiagnosticLogs", "ProxiedDevice", "Assistant",
                                        "Retired", "stacks", "ExcResource", "LowBatteryLog", "powerlog"})) {
        ++s.appCrashes;
    }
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
