#include "readings/AccessoryBattery.h"

#include "platform/NumberFormat.h"
#include "platform/Text.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>
#include <charconv>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

}  // namespace

bool AccessoryBattery::holdsName(const std::vector<AccessoryBattery>& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(), [&](const AccessoryBattery& r) { return sameName(r.name, name); });
}

namespace {

// An array whose every element is an object; anything else is a value of another type.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue& v)
{
    if (!v.isArray()) return std::nullopt;
    QJsonArray a = v.toArray();
    for (const QJsonValue& e : a)
        if (!e.isObject()) return std::nullopt;
    return a;
}

// Case-insensitive, digits by value, in the user's locale. The POSIX locale collates by code point
// and ignores numbers, so it falls back to the common root order.
QCollator nameCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    return c;
}

}  // namespace

double AccessoryBattery::lowestLevel() const
{
    if (parts.empty()) return 1.0;
    double low = parts.front().level;
    for (const Part& p : parts) low = std::min(low, p.level);
    return low;
}

QString AccessoryBattery::levelText() const
{
    QStringList texts;
    for (const Part& p : parts) {
        QString percent = platform::formatFixed(p.level * 100.0, 0) + u'%';
        texts.append(p.label ? *p.label + u' ' + percent : percent);
    }
    return texts.join(QStringLiteral(" \u00B7 "));
}

bool AccessoryBattery::operator==(const AccessoryBattery& other) const
{
    return kind == other.kind && parts == other.parts && sameName(name, other.name);
}

AccessoryBattery::Kind AccessoryBattery::kindFromName(const QString& name)
{
    const QString lower = name.toLower();
    auto has = [&](const char* latin, const char* chinese) {
        return lower.contains(QLatin1String(latin)) || (chinese && name.contains(QString::fromUtf8(chinese)));
    };
    if (has("keyboard", "键盘")) return Kind::keyboard;
    if (has("trackpad", "触控板")) return Kind::trackpad;
    if (has("mouse", "鼠标")) return Kind::mouse;
    if (has("airpods", nullptr) || has("beats", "耳机")) return Kind::headphones;
    return Kind::other;
}

std::optional<AccessoryBattery::Part> AccessoryBattery::batteryPart(const QString& key, const std::optional<QString>& label,
                                                                   const QJsonObject& device)
{
    const QJsonValue v = device.value(key);
    if (!v.isString()) return std::nullopt;
    // Keep the numeric characters ("85%" → "85"); a digit of another script then fails the parse.
    std::string digits;
    bool ascii = true;
    for (char32_t c : v.toString().toUcs4()) {
        if (!QChar::isNumber(c)) continue;
        if (c >= U'0' && c <= U'9') digits.push_back(char(c));
        else ascii = false;
    }
    if (digits.empty() || !ascii) return std::nullopt;
    int value = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (res.ec != std::errc() || value > 100) return std::nullopt;
    return Part{label, value / 100.0};
}

std::vector<AccessoryBattery> AccessoryBattery::parseSystemProfiler(const QByteArray& json)
{
    std::vector<AccessoryBattery> out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return out;
    auto controllers = arrayOfObjects(doc.object().value(QStringLiteral("SPBluetoothDataType")));
    if (!controllers) return out;

    static const std::pair<const char*, const char*> keys[] = {
        {"device_batteryLevelMain", nullptr},
        {"device_batteryLevel", nullptr},
        {"device_batteryLevelLeft", "左"},
        {"device_batteryLevelRight", "右"},
        {"device_batteryLevelCase", "盒"},
    };
    for (const QJsonValue& controller : *controllers) {
        auto connected = arrayOfObjects(controller.toObject().value(QStringLiteral("device_connected")));
        if (!connected) continue;
        for (const QJsonValue& entry : *connected) {
            const QJsonObject devices = entry.toObject();
            for (auto it = devices.begin(); it != devices.end(); ++it) {
                if (!it.value().isObject()) continue;
                const QJsonObject device = it.value().toObject();
                std::vector<Part> parts;
                for (const auto& [key, label] : keys) {
                    auto part = batteryPart(QString::fromLatin1(key), label ? std::optional<QString>(L(label)) : std::nullopt, device);
                    if (part) parts.push_back(*part);
                }
                if (parts.empty()) continue;
                const QJsonValue minor = device.value(QStringLiteral("device_minorType"));
                const QString minorType = minor.isString() ? minor.toString().toLower() : QString();
                Kind kind = minorType.contains(QLatin1String("headphone")) || minorType.contains(QLatin1String("headset"))
                                ? Kind::headphones
                                : kindFromName(it.key());
                out.push_back(AccessoryBattery{it.key(), kind, std::move(parts)});
            }
        }
    }
    return out;
}

std::vector<AccessoryBattery> AccessoryBattery::merged(std::vector<AccessoryBattery> first,
                                                       const std::vector<AccessoryBattery>& more)
{
    for (const AccessoryBattery& r : more)
        if (!holdsName(first, r.name)) first.push_back(r);
    const QCollator collator = nameCollator();
    std::stable_sort(first.begin(), first.end(), [&](const AccessoryBattery& a, const AccessoryBattery& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return first;
}

std::vector<AccessoryBattery> AccessoryBattery::readAll(const platform::SysFs& fs, const BluetoothReport& bluetooth)
{
    std::vector<AccessoryBattery> peripherals = readPowerSupplies(fs);
    std::vector<AccessoryBattery> wireless = bluetooth ? parseSystemProfiler(bluetooth()) : std::vector<AccessoryBattery>{};
    return merged(std::move(peripherals), wireless);
}
