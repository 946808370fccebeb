#pragma once

#include "iphone/link/IPhoneReport.h"
#include "platform/Date.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace iphone {

// The fixed summary of one device read that the user may keep. It never holds the managing
// organization's name, only whether one was read.
struct IPhoneCheckSnapshot {
    Date date;
    QString modelName;
    QString modelCode;
    std::optional<QString> systemVersion;
    std::optional<QString> partNumber;
    std::optional<double> batteryHealth;  // full-charge ÷ design capacity; may exceed 1, at most 2
    std::optional<std::int64_t> cycleCount;
    std::optional<std::int64_t> designCapacity;
    std::optional<std::int64_t> fullChargeCapacity;
    std::optional<std::int64_t> storageCapacity;  // bytes
    std::optional<QString> storageVendor;
    std::optional<bool> activated;
    std::optional<bool> supervised;
    bool organizationReported = false;
    std::optional<std::int64_t> profiles;
    std::optional<std::int64_t> camerasRead;
    std::optional<std::int64_t> camerasUnrecognized;
    std::optional<std::int64_t> kernelPanics;
    std::optional<std::int64_t> systemResets;
    std::optional<std::int64_t> appCrashes;
    std::optional<Date> oldestLog;

    static IPhoneCheckSnapshot fromReport(const IPhoneReport& report);

    // Absent optionals are left out. No object when a number is not finite (JSON can't hold it).
    std::optional<QJsonObject> toJson() const;
    // date, modelName, modelCode and organizationReported are required; other keys may be missing
    // or null. A key present with the wrong type makes the whole object unreadable, so a file that
    // is not quite ours is kept rather than half-understood. A text comes back as one line of at most
    // `longestStoredText` characters, far more than a read keeps (a model name or code that shows
    // nothing as the code or "iPhone", like a read without one), and a number outside its quantity's
    // range as not read.
    static std::optional<IPhoneCheckSnapshot> fromJson(const QJsonObject& object);
    static constexpr qsizetype longestStoredText = 512;

    // Counts outside what a phone can hold (more camera modules unrecognized than read, among them)
    // read as not read.
    void keepPlausibleCounts();

    bool operator==(const IPhoneCheckSnapshot&) const = default;
};

// The rows a snapshot is shown through, in display order.
enum class IPhoneSnapshotField {
    system,
    partNumber,
    batteryHealth,
    cycles,
    designed,
    fullCharge,
    storage,
    vendor,
    activated,
    supervised,
    organization,
    profiles,
    cameras,
    camerasUnrecognized,
    panics,
    resets,
    crashes,
    oldestLog,
};

inline constexpr std::array<IPhoneSnapshotField, 18> allSnapshotFields{
    IPhoneSnapshotField::system,       IPhoneSnapshotField::partNumber,
    IPhoneSnapshotField::batteryHealth, IPhoneSnapshotField::cycles,
    IPhoneSnapshotField::designed,     IPhoneSnapshotField::fullCharge,
    IPhoneSnapshotField::storage,      IPhoneSnapshotField::vendor,
    IPhoneSnapshotField::activated,    IPhoneSnapshotField::supervised,
    IPhoneSnapshotField::organization, IPhoneSnapshotField::profiles,
    IPhoneSnapshotField::cameras,      IPhoneSnapshotField::camerasUnrecognized,
    IPhoneSnapshotField::panics,       IPhoneSnapshotField::resets,
    IPhoneSnapshotField::crashes,      IPhoneSnapshotField::oldestLog,
};

QString rawValue(IPhoneSnapshotField field);
// Exact, case-sensitive match of a case name.
std::optional<IPhoneSnapshotField> snapshotFieldFromRaw(const QString& raw);
QString title(IPhoneSnapshotField field);
// No text when the value was not read (callers show their own word for that).
std::optional<QString> text(IPhoneSnapshotField field, const IPhoneCheckSnapshot& snapshot);

}  // namespace iphone
