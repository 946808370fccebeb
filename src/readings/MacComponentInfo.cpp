#include "readings/MacComponentInfo.h"

#include "platform/Text.h"
#include "readings/ModelTables.h"
#include "readings/PowerReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A member taken as an array of objects: anything else, or an array holding something other than
// objects, is empty.
std::vector<QJsonObject> objects(const QJsonValue& value)
{
    if (!value.isArray()) return {};
    std::vector<QJsonObject> out;
    for (const QJsonValue& e : value.toArray()) {
        if (!e.isObject()) return {};
        out.push_back(e.toObject());
    }
    return out;
}

std::optional<QString> text(const QJsonObject& o, const char* key)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<QString> nonEmpty(const std::optional<QString>& s)
{
    if (!s || s->isEmpty()) return std::nullopt;
    return s;
}

// Spaces and tabs removed at both ends; nothing left counts as absent.
std::optional<QString> trimmed(const std::optional<QString>& s)
{
    if (!s) return std::nullopt;
    return nonEmpty(platform::trimBlanks(*s));
}

// A decimal integer with an optional sign and nothing else, not even blanks.
std::optional<int64_t> decimalInteger(const QString& s)
{
    std::string t = s.toStdString();
    size_t digits = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (digits >= t.size() || t[digits] < '0' || t[digits] > '9') return std::nullopt;
    int64_t v = 0;
    const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
    auto res = std::from_chars(begin, t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

// "1920 x 1200 @ 59.94Hz" → 60: the number after the first "@ ", rounded half away from zero.
std::optional<int64_t> refreshRate(const QString& resolution)
{
    qsizetype at = resolution.indexOf(QLatin1String("@ "));
    if (at < 0) return std::nullopt;
    QString rest = resolution.mid(at + 2);
    qsizetype n = 0;
    while (n < rest.size() && (rest[n].isNumber() || rest[n] == u'.')) ++n;
    std::string run = rest.left(n).toStdString();
    double hz = 0;
    auto res = std::from_chars(run.data(), run.data() + run.size(), hz);
    if (run.empty() || res.ec != std::errc() || res.ptr != run.data() + run.size()) return std::nullopt;
    double r = std::round(hz);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::nullopt;
    return int64_t(r);
}

// "Wi-Fi  (0x14E4, 0x4388)" → the chip's display text; anything but exactly two codes gives none.
std::optional<QString> wifiChip(const QString& cardType)
{
    qsizetype open = cardType.indexOf(u'('), close = cardType.indexOf(u')');
    if (open < 0 || close < 0 || close < open) return std::nullopt;
    QStringList pieces = cardType.mid(open + 1, close - open - 1).split(u',', Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    return wifiChipName(platform::trimBlanks(pieces[0]), platform::trimBlanks(pieces[1]));
}

std::optional<QString> wifiStandard(const QString& phymodes)
{
    if (phymodes.contains(QLatin1String("be"))) return L("Wi\u2011Fi 7\uFF08802.11be\uFF09");
    if (phymodes.contains(QLatin1String("ax"))) return L("Wi\u2011Fi 6\uFF08802.11ax\uFF09");
    if (phymodes.contains(QLatin1String("ac"))) return L("Wi\u2011Fi 5\uFF08802.11ac\uFF09");
    return std::nullopt;
}

void readHardware(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    if (section.empty()) return;
    const QJsonObject& h = section[0];
    info.firmware = trimmed(text(h, "boot_rom_version"));
    info.modelNumber = trimmed(text(h, "model_number"));
    if (auto lock = text(h, "activation_lock_status")) info.activationLockEnabled = lock->endsWith(QLatin1String("enabled"));
    info.memorySize = trimmed(text(h, "physical_memory"));
}

void readMemory(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    std::vector<QJsonObject> entries = section;
    for (const QJsonObject& e : section)
        for (const QJsonObject& item : objects(e.value(QLatin1String("_items")))) entries.push_back(item);
    for (const QJsonObject& e : entries) {
        if (auto vendor = trimmed(text(e, "dimm_manufacturer"))) {
            info.memoryVendor = flashVendorName(*vendor);
            info.memoryType = trimmed(text(e, "dimm_type"));
            return;
        }
    }
}

void readDisplays(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    if (section.empty()) return;
    const QJsonObject& gpu = section[0];
    if (auto cores = text(gpu, "sppci_cores")) info.gpuCores = decimalInteger(*cores);
    for (const QJsonObject& display : objects(gpu.value(QLatin1String("spdisplays_ndrvs")))) {
        if (text(display, "spdisplays_connection_type") != QStringLiteral("spdisplays_internal")) continue;
        if (auto type = text(display, "spdisplays_display_type")) info.displayType = nonEmpty(displayTypeName(*type));
        if (auto pixels = text(display, "_spdisplays_pixels"))
            info.displayPixels = nonEmpty(QString(*pixels).replace(QLatin1String(" x "), QStringLiteral(" \u00D7 ")));
        if (auto resolution = text(display, "_spdisplays_resolution")) info.refreshRate = refreshRate(*resolution);
        return;
    }
}

void readNVMe(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    if (section.empty()) return;
    auto items = objects(section[0].value(QLatin1String("_items")));
    if (items.empty()) return;
    if (auto trim = text(items[0], "spnvme_trim_support")) info.trimSupported = trim->toLower() == QLatin1String("yes");
}

void readAirPort(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    if (section.empty()) return;
    auto interfaces = objects(section[0].value(QLatin1String("spairport_airport_interfaces")));
    if (interfaces.empty()) return;
    if (auto card = text(interfaces[0], "spairport_wireless_card_type")) info.wifiChip = nonEmpty(wifiChip(*card));
    if (auto modes = text(interfaces[0], "spairport_supported_phymodes")) info.wifiStandard = wifiStandard(*modes);
}

void readBluetooth(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    if (section.empty()) return;
    QJsonValue controller = section[0].value(QLatin1String("controller_properties"));
    if (!controller.isObject()) return;
    auto chipset = trimmed(text(controller.toObject(), "controller_chipset"));
    if (!chipset) return;
    if (chipset->startsWith(QLatin1String("BCM"))) info.bluetoothChip = L("博通 %1").arg(QString(*chipset).remove(u'_'));
    else info.bluetoothChip = chipset;
}

void readThunderbolt(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    if (section.empty()) return;
    info.thunderboltPorts = int64_t(section.size());
    for (const QJsonObject& bus : section) {
        QJsonValue tag = bus.value(QLatin1String("receptacle_1_tag"));
        if (!tag.isObject()) continue;
        if (auto speed = text(tag.toObject(), "current_speed_key")) {
            info.thunderboltSpeed = nonEmpty(thunderboltSpeedName(*speed));
            return;
        }
    }
}

void readCamera(MacComponentInfo& info, const std::vector<QJsonObject>& section)
{
    for (const QJsonObject& camera : section) {
        auto name = text(camera, "_name");
        if (!name || name->contains(QLatin1String("iPhone")) || name->contains(QLatin1String("Desk View"))) continue;
        info.camera = nonEmpty(name);
        return;
    }
}

// The battery's cell-vendor code among the length-prefixed texts of its manufacturer data: the
// last one made only of letters.
std::optional<QString> cellVendorCode(const QByteArray& data)
{
    std::vector<QString> texts;
    const qsizetype size = data.size();
    for (qsizetype p = 0; p < size;) {
        const int n = static_cast<unsigned char>(data[p]);
        bool ok = n >= 2 && n <= 8 && p + n < size;
        for (qsizetype i = p + 1; ok && i <= p + n; ++i) ok = data[i] >= 0x30 && data[i] <= 0x7A;
        if (!ok) { ++p; continue; }
        texts.push_back(QString::fromLatin1(data.mid(p + 1, n)));
        p += 1 + n;
    }
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        bool letters = true;
        for (QChar c : *it) letters = letters && ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
        if (letters) return *it;
    }
    return std::nullopt;
}

}  // namespace

void MacComponentInfo::applySystemProfiler(MacComponentInfo& info, const QByteArray& report)
{
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(report, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    applySystemProfiler(info, doc.object());
}

void MacComponentInfo::applySystemProfiler(MacComponentInfo& info, const QJsonObject& report)
{
    auto section = [&](const char* type) { return objects(report.value(QLatin1String(type))); };
    readHardware(info, section("SPHardwareDataType"));
    readMemory(info, section("SPMemoryDataType"));
    readDisplays(info, section("SPDisplaysDataType"));
    readNVMe(info, section("SPNVMeDataType"));
    readAirPort(info, section("SPAirPortDataType"));
    readBluetooth(info, section("SPBluetoothDataType"));
    readThunderbolt(info, section("SPThunderboltDataType"));
    readCamera(info, section("SPCameraDataType"));
}

void MacComponentInfo::applyControllerCharacteristics(MacComponentInfo& info, const std::optional<QVariantMap>& characteristics)
{
    if (!characteristics) return;
    const QVariantMap& c = *characteristics;
    if (auto vendor = trimmed(textValue(c.value("vendor-name")))) info.flashVendor = flashVendorName(*vendor);
    if (auto bits = integerValue(c.value("default-bits-per-cell"))) info.flashCellType = cellTypeName(*bits);
    else if (auto type = integerValue(c.value("cell-type"))) info.flashCellType = cellTypeName(*type);
}

void MacComponentInfo::applySmartBattery(MacComponentInfo& info, const std::optional<QVariantMap>& service)
{
    if (!service) return;
    const QVariantMap& s = *service;
    if (auto name = trimmed(textValue(s.value("DeviceName"))))
        info.batteryGaugeChip = name->toLower().startsWith(QLatin1String("bq")) ? L("德州仪器 %1").arg(*name) : *name;

    if (s.contains("ManufacturerData")) {
        const QVariant data = s.value("ManufacturerData");
        if (data.typeId() == QMetaType::QByteArray)
            if (auto code = cellVendorCode(data.toByteArray())) info.batteryCellVendor = batteryCellVendorName(*code);
    } else if (auto maker = trimmed(textValue(s.value("Manufacturer")))) {
        // Linux batteries name their maker as text instead.
        info.batteryCellVendor = batteryCellVendorName(*maker);
    }

    const QVariantMap batteryData = mapValue(s.value("BatteryData")).value_or(QVariantMap());
    info.designCapacity = integerValue(s.value("DesignCapacity"));
    if (!info.designCapacity) info.designCapacity = integerValue(batteryData.value("DesignCapacity"));
    info.currentCapacity = integerValue(s.value("AppleRawMaxCapacity"));
    if (!info.currentCapacity) info.currentCapacity = integerValue(batteryData.value("AppleRawMaxCapacity"));
    if (!info.currentCapacity) info.currentCapacity = integerValue(s.value("NominalChargeCapacity"));
    info.designCycleCount = integerValue(s.value("DesignCycleCount9C"));

    if (auto adapter = mapValue(s.value("AdapterDetails"))) {
        info.adapterName = trimmed(textValue(adapter->value("Name")));
        info.adapterWatts = integerValue(adapter->value("Watts"));
    }
}

