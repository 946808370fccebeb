#include "iphone/check/IPhoneCheckSnapshot.h"

#include "iphone/link/Plausible.h"
#include "monitor/Formatters.h"
#include "platform/ByteCount.h"
#include "platform/DateText.h"
#include "platform/Graphemes.h"
#include "platform/Text.h"

#include <QJsonValue>
#include <cmath>

namespace iphone {

namespace {

std::optional<QString> capped(const std::optional<QString>& text, qsizetype count)
{
    if (!text) return std::nullopt;
    return platform::graphemePrefix(*text, count);
}

// Optional keys: missing or null is absent; any other type fails the whole read.
template <typename T>
struct Optional {
    bool ok = true;
    std::optional<T> value;
};

Optional<QString> optionalText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isString()) return {false, {}};
    return {true, v.toString()};
}

Optional<bool> optionalBool(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isBool()) return {false, {}};
    return {true, v.toBool()};
}

Optional<std::int64_t> optionalInteger(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isDouble()) return {false, {}};
    // toInteger falls back to its default for a fraction or an out-of-range number.
    const qint64 a = v.toInteger(0), b = v.toInteger(1);
    if (a != b) return {false, {}};
    return {true, a};
}

Optional<double> optionalNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return {false, {}};
    return {true, v.toDouble()};
}

Optional<Date> optionalDate(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    auto d = platform::dateFromJson(v);
    if (!d) return {false, {}};
    return {true, d};
}

QString count(std::int64_t n, const char* unit) { return QString::number(qlonglong(n)) + L(unit); }

}  // namespace

IPhoneCheckSnapshot IPhoneCheckSnapshot::fromReport(const IPhoneReport& report)
{
    IPhoneCheckSnapshot s;
    s.date = report.readAt;
    s.modelName = platform::graphemePrefix(report.productName, 128);
    s.modelCode = platform::graphemePrefix(report.productType, 64);
    s.systemVersion = capped(report.iosVersion, 32);
    s.partNumber = capped(report.partNumber, 48);
    s.storageVendor = capped(report.flashVendor, 64);
    s.batteryHealth = plausible::batteryHealth(report.designCapacity, report.fullChargeCapacity);
    s.cycleCount = report.cycleCount;
    s.designCapacity = report.designCapacity;
    s.fullChargeCapacity = report.fullChargeCapacity;
    s.storageCapacity = report.flashCapacity;
    s.activated = report.isActivated;
    s.supervised = report.isSupervised;
    s.organizationReported = report.managingOrganization.has_value();
    s.profiles = report.profileCount;
    if (!report.cameras.isEmpty()) {
        s.camerasRead = report.cameras.size();
        std::int64_t unrecognized = 0;
        for (const CameraModule& camera : report.cameras)
            if (!camera.isRecognized) ++unrecognized;
        s.camerasUnrecognized = unrecognized;
    }
    if (report.crashLogs) {
        s.kernelPanics = report.crashLogs->kernelPanics;
        s.systemResets = report.crashLogs->systemResets;
        s.appCrashes = report.crashLogs->appCrashes;
        s.oldestLog = report.crashLogs->oldest;
    }
    s.keepPlausibleCounts();
    return s;
}

void IPhoneCheckSnapshot::keepPlausibleCounts()
{
    using namespace plausible;
    profiles = within(profiles, 0, mostProfiles);
    camerasRead = within(camerasRead, 0, mostCameras);
    camerasUnrecognized = within(camerasUnrecognized, 0, camerasRead.value_or(0));
    for (std::optional<std::int64_t>* count : {&kernelPanics, &systemResets, &appCrashes})
        *count = within(*count, 0, mostCrashLogs);
}

std::optional<QJsonObject> IPhoneCheckSnapshot::toJson() const
{
    QJsonObject o;
    bool finite = true;
    auto putDate = [&](const char* key, Date d) {
        const QJsonValue v = platform::dateToJson(d);
        if (v.isUndefined()) finite = false;
        o.insert(QLatin1String(key), v);
    };
    auto putText = [&](const char* key, const std::optional<QString>& v) {
        if (v) o.insert(QLatin1String(key), *v);
    };
    auto putInteger = [&](const char* key, const std::optional<std::int64_t>& v) {
        if (v) o.insert(QLatin1String(key), qint64(*v));
    };
    auto putBool = [&](const char* key, const std::optional<bool>& v) {
        if (v) o.insert(QLatin1String(key), *v);
    };
    putDate("date", date);
    o.insert(QLatin1String("modelName"), modelName);
    o.insert(QLatin1String("modelCode"), modelCode);
    putText("systemVersion", systemVersion);
    putText("partNumber", partNumber);
    if (batteryHealth) {
        if (!std::isfinite(*batteryHealth)) finite = false;
        o.insert(QLatin1String("batteryHealth"), *batteryHealth);
    }
    putInteger("cycleCount", cycleCount);
    putInteger("designCapacity", designCapacity);
    putInteger("fullChargeCapacity", fullChargeCapacity);
    putInteger("storageCapacity", storageCapacity);
    putText("storageVendor", storageVendor);
    putBool("activated", activated);
    putBool("supervised", supervised);
    o.insert(QLatin1String("organizationReported"), organizationReported);
    putInteger("profiles", profiles);
    putInteger("camerasRead", camerasRead);
    putInteger("camerasUnrecognized", camerasUnrecognized);
    putInteger("kernelPanics", kernelPanics);
    putInteger("systemResets", systemResets);
    putInteger("appCrashes", appCrashes);
    if (oldestLog) putDate("oldestLog", *oldestLog);
    if (!finite) return std::nullopt;
    return o;
}

std::optional<IPhoneCheckSnapshot> IPhoneCheckSnapshot::fromJson(const QJsonObject& o)
{
    IPhoneCheckSnapshot s;
    auto date = platform::dateFromJson(o.value(QLatin1String("date")));
    const QJsonValue name = o.value(QLatin1String("modelName"));
    const QJsonValue code = o.value(QLatin1String("modelCode"));
    const QJsonValue organization = o.value(QLatin1String("organizationReported"));
    if (!date || !name.isString() || !code.isString() || !organization.isBool()) return std::nullopt;
    s.date = *date;
    // A name that shows nothing names no device: the code stands in, as for a read without a name.
    s.modelCode = platform::boundedLine(code.toString(), longestStoredText);
    if (platform::showsNothing(s.modelCode)) s.modelCode = QStringLiteral("iPhone");
    s.modelName = platform::boundedLine(name.toString(), longestStoredText);
    if (platform::showsNothing(s.modelName)) s.modelName = s.modelCode;
    s.organizationReported = organization.toBool();

    bool ok = true;
    auto take = [&ok](auto&& read, auto& field) {
        ok = ok && read.ok;
        field = read.value;
    };
    take(optionalText(o, "systemVersion"), s.systemVersion);
    take(optionalText(o, "partNumber"), s.partNumber);
    take(optionalNumber(o, "batteryHealth"), s.batteryHealth);
    take(optionalInteger(o, "cycleCount"), s.cycleCount);
    take(optionalInteger(o, "designCapacity"), s.designCapacity);
    take(optionalInteger(o, "fullChargeCapacity"), s.fullChargeCapacity);
    take(optionalInteger(o, "storageCapacity"), s.storageCapacity);
    take(optionalText(o, "storageVendor"), s.storageVendor);
    take(optionalBool(o, "activated"), s.activated);
    take(optionalBool(o, "supervised"), s.supervised);
    take(optionalInteger(o, "profiles"), s.profiles);
    take(optionalInteger(o, "camerasRead"), s.camerasRead);
    take(optionalInteger(o, "camerasUnrecognized"), s.camerasUnrecognized);
    take(optionalInteger(o, "kernelPanics"), s.kernelPanics);
    take(optionalInteger(o, "systemResets"), s.systemResets);
    take(optionalInteger(o, "appCrashes"), s.appCrashes);
    take(optionalDate(o, "oldestLog"), s.oldestLog);
    if (!ok) return std::nullopt;

    // The file may have been edited by hand. What it holds is shown only within what a read of a
    // phone gives: each text one line, and each number inside its quantity's range or not read.
    for (std::optional<QString>* text : {&s.systemVersion, &s.partNumber, &s.storageVendor})
        if (*text) **text = platform::boundedLine(**text, longestStoredText);
    using namespace plausible;
    s.cycleCount = within(s.cycleCount, 0, mostCycles);
    s.designCapacity = within(s.designCapacity, 0, mostMilliampHours);
    s.fullChargeCapacity = within(s.fullChargeCapacity, 0, mostMilliampHours);
    s.storageCapacity = within(s.storageCapacity, 0, mostFlashBytes);
    s.keepPlausibleCounts();
    if (s.batteryHealth && !(*s.batteryHealth >= 0 && *s.batteryHealth <= mostBatteryHealth)) s.batteryHealth.reset();
    return s;
}

QString rawValue(IPhoneSnapshotField field)
{
    switch (field) {
    case IPhoneSnapshotField::system: return QStringLiteral("system");
    case IPhoneSnapshotField::partNumber: return QStringLiteral("partNumber");
    case IPhoneSnapshotField::batteryHealth: return QStringLiteral("batteryHealth");
    case IPhoneSnapshotField::cycles: return QStringLiteral("cycles");
    case IPhoneSnapshotField::designed: return QStringLiteral("designed");
    case IPhoneSnapshotField::fullCharge: return QStringLiteral("fullCharge");
    case IPhoneSnapshotField::storage: return QStringLiteral("storage");
    case IPhoneSnapshotField::vendor: return QStringLiteral("vendor");
    case IPhoneSnapshotField::activated: return QStringLiteral("activated");
    case IPhoneSnapshotField::supervised: return QStringLiteral("supervised");
    case IPhoneSnapshotField::organization: return QStringLiteral("organization");
    case IPhoneSnapshotField::profiles: return QStringLiteral("profiles");
    case IPhoneSnapshotField::cameras: return QStringLiteral("cameras");
    case IPhoneSnapshotField::camerasUnrecognized: return QStringLiteral("camerasUnrecognized");
    case IPhoneSnapshotField::panics: return QStringLiteral("panics");
    case IPhoneSnapshotField::resets: return QStringLiteral("resets");
    case IPhoneSnapshotField::crashes: return QStringLiteral("crashes");
    case IPhoneSnapshotField::oldestLog: return QStringLiteral("oldestLog");
    }
    return QString();
}

std::optional<IPhoneSnapshotField> snapshotFieldFromRaw(const QString& raw)
{
    for (IPhoneSnapshotField field : allSnapshotFields)
        if (rawValue(field) == raw) return field;
    return std::nullopt;
}

QString title(IPhoneSnapshotField field)
{
    switch (field) {
    case IPhoneSnapshotField::system: return L("系统版本");
    case IPhoneSnapshotField::partNumber: return L("型号号码");
    case IPhoneSnapshotField::batteryHealth: return L("电池健康度（当前满电容量 ÷ 设计容量）");
    case IPhoneSnapshotField::cycles: return L("循环次数");
    case IPhoneSnapshotField::designed: return L("设计容量");
    case IPhoneSnapshotField::fullCharge: return L("当前满电容量");
    case IPhoneSnapshotField::storage: return L("容量");
    case IPhoneSnapshotField::vendor: return L("闪存颗粒");
    case IPhoneSnapshotField::activated: return L("激活状态");
    case IPhoneSnapshotField::supervised: return L("监管机");
    case IPhoneSnapshotField::organization: return L("管理机构");
    case IPhoneSnapshotField::profiles: return L("描述文件");
    case IPhoneSnapshotField::cameras: return L("已读取的摄像头模组");
    case IPhoneSnapshotField::camerasUnrecognized: return L("其中未识别的模组");
    case IPhoneSnapshotField::panics: return L("死机重启（内核崩溃）");
    case IPhoneSnapshotField::resets: return L("系统重置");
    case IPhoneSnapshotField::crashes: return L("App 闪退");
    case IPhoneSnapshotField::oldestLog: return L("最早的日志日期");
    }
    return QString();
}

std::optional<QString> text(IPhoneSnapshotField field, const IPhoneCheckSnapshot& s)
{
    auto times = [](const std::optional<std::int64_t>& v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return count(*v, " 次");
    };
    auto pieces = [](const std::optional<std::int64_t>& v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return count(*v, " 个");
    };
    auto mAh = [](const std::optional<std::int64_t>& v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return QString::number(qlonglong(*v)) + QStringLiteral(" mAh");
    };
    auto yesNo = [](const std::optional<bool>& v, const char* yes, const char* no) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return L(*v ? yes : no);
    };
    switch (field) {
    case IPhoneSnapshotField::system:
        if (!s.systemVersion) return std::nullopt;
        return QStringLiteral("iOS ") + *s.systemVersion;
    case IPhoneSnapshotField::partNumber: return s.partNumber;
    case IPhoneSnapshotField::batteryHealth:
        if (!s.batteryHealth) return std::nullopt;
        return percentText(*s.batteryHealth, 0);
    case IPhoneSnapshotField::cycles: return times(s.cycleCount);
    case IPhoneSnapshotField::designed: return mAh(s.designCapacity);
    case IPhoneSnapshotField::fullCharge: return mAh(s.fullChargeCapacity);
    case IPhoneSnapshotField::storage:
        if (!s.storageCapacity) return std::nullopt;
        return platform::byteCountText(*s.storageCapacity, platform::ByteCountStyle::File);
    case IPhoneSnapshotField::vendor: return s.storageVendor;
    case IPhoneSnapshotField::activated: return yesNo(s.activated, "已激活", "未激活");
    case IPhoneSnapshotField::supervised: return yesNo(s.supervised, "是", "否");
    case IPhoneSnapshotField::organization:
        if (!s.organizationReported) return std::nullopt;
        return L("已读取，名称隐藏");
    case IPhoneSnapshotField::profiles: return pieces(s.profiles);
    case IPhoneSnapshotField::cameras: return pieces(s.camerasRead);
    case IPhoneSnapshotField::camerasUnrecognized: return pieces(s.camerasUnrecognized);
    case IPhoneSnapshotField::panics: return times(s.kernelPanics);
    case IPhoneSnapshotField::resets: return times(s.systemResets);
    case IPhoneSnapshotField::crashes: return times(s.appCrashes);
    case IPhoneSnapshotField::oldestLog:
        if (!s.oldestLog) return std::nullopt;
        return platform::dateText(*s.oldestLog, platform::DateStyle::date);
    }
    return std::nullopt;
}


}  // namespace iphone
