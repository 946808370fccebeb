#pragma once

#include <QString>
#include <optional>

// Display texts for the codes the system reports: model and part numbers, flash and cell vendors,
// display types, Wi-Fi chips, Thunderbolt speeds. Pure; callable from any thread.

std::optional<QString> regionName(const QString& modelNumber);
std::optional<QString> unitKind(const QString& modelNumber);
QString flashVendorName(const QString& vendor);
std::optional<QString> cellTypeName(std::optional<long long> bitsPerCell);
QString displayTypeName(const QString& code);
QString wifiChipName(const QString& vendorCode, const QString& deviceCode);
QString thunderboltSpeedName(const QString& speed);
QString batteryCellVendorName(const QString& code);
