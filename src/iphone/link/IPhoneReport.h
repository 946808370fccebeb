#pragma once

#include "platform/Date.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace iphone {

// One camera module; a module is identified by its name.
struct CameraModule {
    QString name;
    bool isRecognized = false;  // it reported a non-blank serial number (the number is not kept)
    bool operator==(const CameraModule&) const = default;
};

// What the crash-report file names show.
struct CrashLogSummary {
    std::int64_t kernelPanics = 0;
    std::int64_t recentKernelPanics = 0;  // of those, dated within the last 30 days
    std::int64_t systemResets = 0;
    std::int64_t appCrashes = 0;
    std::optional<Date> oldest;
    bool operator==(const CrashLogSummary&) const = default;
};

// What one read of a device produced. An empty optional means "not read".
struct IPhoneReport {
    QString productType = QStringLiteral("iPhone");
    QString productName = QStringLiteral("iPhone");
    std::optional<QString> iosVersion;
    std::optional<QString> partNumber;
    std::optional<bool> isActivated;
    std::optional<QString> chipName;
    std::optional<QString> boardModel;
    std::optional<bool> isProductionChip;
    std::optional<QString> basebandVersion;
    std::optional<QString> simStatus;
    std::optional<QString> language;
    std::optional<bool> isSupervised;
    std::optional<QString> managingOrganization;
    std::optional<std::int64_t> profileCount;
    QList<CameraModule> cameras;
    std::optional<std::int64_t> cycleCount;
    std::optional<std::int64_t> designCapacity;      // mAh
    std::optional<std::int64_t> fullChargeCapacity;  // mAh
    std::optional<std::int64_t> batteryLevel;        // percent
    std::optional<bool> isCharging;
    std::optional<std::int64_t> chargerWatts;
    std::optional<QString> chargerName;
    std::optional<double> voltage;       // V
    std::optional<double> batteryPower;  // W, signed as the device reports the current
    std::optional<QString> flashVendor;
    std::optional<QString> flashCellType;
    std::optional<std::int64_t> flashCapacity;  // bytes
    std::optional<CrashLogSummary> crashLogs;
    Date readAt;

    bool operator==(const IPhoneReport&) const = default;
};

}  // namespace iphone
