#pragma once

#include "iphone/check/IPhoneCheckSnapshot.h"

namespace reportfixture {

// A fully read check; its organization has a name that must never reach a report.
inline iphone::IPhoneCheckSnapshot laterSnapshot()
{
    iphone::IPhoneReport r;
    r.productType = QStringLiteral("iPhone15,2");
    r.productName = QStringLiteral("iPhone 14 Pro");
    r.iosVersion = QStringLiteral("17.4.1");
    r.partNumber = QStringLiteral("MQ0F3CH/A");
    r.isActivated = true;
    r.isSupervised = false;
    r.managingOrganization = QStringLiteral("Acme 管理部");
    r.profileCount = 2;
    r.cameras = {{QStringLiteral("Back"), true}, {QStringLiteral("Front"), false}, {QStringLiteral("Tele"), true}};
    r.designCapacity = 3000;
    r.fullChargeCapacity = 3150;
    r.cycleCount = 412;
    r.flashCapacity = 128'000'000'000;
    r.crashLogs = iphone::CrashLogSummary{3, 1, 2, 40, std::nullopt};
    r.readAt = Date::fromUnix(1728271200);  // 2024-10-07 03:20 UTC
    return iphone::IPhoneCheckSnapshot::fromReport(r);
}

// An older check of the same phone with fewer values read.
inline iphone::IPhoneCheckSnapshot earlierSnapshot()
{
    iphone::IPhoneReport r;
    r.productType = QStringLiteral("iPhone15,2");
    r.productName = QStringLiteral("iPhone 14 Pro");
    r.iosVersion = QStringLiteral("17.2");
    r.partNumber = QStringLiteral("MQ0F3CH/A");
    r.isActivated = true;
    r.isSupervised = false;
    r.profileCount = 2;
    r.cameras = {{QStringLiteral("Back"), true}, {QStringLiteral("Front"), true}, {QStringLiteral("Tele"), true}};
    r.cycleCount = 398;
    r.flashVendor = QStringLiteral("Kioxia");
    r.flashCapacity = 128'000'000'000;
    r.crashLogs = iphone::CrashLogSummary{1, 0, 2, 12, std::nullopt};
    r.readAt = Date::fromUnix(1717000000);
    return iphone::IPhoneCheckSnapshot::fromReport(r);
}

}  // namespace reportfixture
