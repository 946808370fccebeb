/*
 * Discovers once, at construction, which system management controller keys carry temperatures and
 * how many fans exist, then reads them on demand. Discovery runs only if the controller connection
 * opened; each key is classed by name prefix and kept only if it reads a plausible value then.
 * Each read() re-reads the kept keys per group and polls every fan's actual, minimum and maximum
 * speed. Values are decoded by their four-character type: native-order float or big-endian fixed
 * point.
 */
#include "readings/MacSensors.h"

#include "readings/smc/Smc.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Sensor key classes, tested in this order; the first prefix that begins the key decides.
constexpr std::array<std::pair<const char*, const char*>, 5> groupPrefixes{{
    {"Tp", "cpu"},
    {"Te", "cpu"},
    {"Tg", "gpu"},
    {"TH", "ssd"},
    {"TB", "battery"},
}};

// Inclusive 5…130 °C; applied both at discovery and on every read, so a key reading outside it is
// dropped.
bool plausible(double celsius) { return celsius >= 5 && celsius <= 130; }

uint16_t bigEndian16(const QByteArray& b) { return uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1])); }

std::optional<double> decodeDouble(const MacSensors::KeyValue& v)
{
    if (v.type == QLatin1String("flt ") && v.bytes.size() == 4) {
        float f;
        std::memcpy(&f, v.bytes.constData(), 4);
        return double(f);
    }
    // fpe2 is unsigned with two fraction bits: 0x01 0x90 is 400, read as 100.0. sp78 is signed
    // with eight: 0x2A 0x80 is 10880 / 256 = 42.5.
    if (v.type == QLatin1String("fpe2") && v.bytes.size() == 2) return bigEndian16(v.bytes) * 0.25;
    if (v.type == QLatin1String("sp78") && v.bytes.size() == 2) return int16_t(bigEndian16(v.bytes)) / 256.0;
    return std::nullopt;
}

}  // namespace

MacSensors::MacSensors()
{
    if (smcOpen() == 0) {
        isAvailable_ = true;
        discover();
    }
}

MacSensors::~MacSensors() { smcClose(); }

void MacSensors::discover()
{
    const uint32_t count = smcKeyCount();
    for (uint32_t i = 0; i < count; ++i) {
        // Zero-filled five bytes keep a four-character key terminated; strnlen still bounds the
        // name.
        std::array<char, 5> buffer{};
        if (smcKeyAtIndex(i, buffer) != 0) continue;
        const QString name = QString::fromUtf8(buffer.data(), qsizetype(strnlen(buffer.data(), buffer.size())));
        const char* group = nullptr;
        for (const auto& [prefix, g] : groupPrefixes) {
            if (name.startsWith(QLatin1String(prefix))) {
                group = g;
                break;
            }
        }
        if (!group) continue;
        auto value = readDouble(name);
        // A key not plausible at discovery is left out for the whole run.
        if (value && plausible(*value)) groups_[QString::fromLatin1(group)].push_back(name);
    }

    auto fans = readDouble(QStringLiteral("FNum"));
    // FNum may be typed as a fixed-point or an integer value, so both decoders are tried.
    if (!fans) fans = readInteger(QStringLiteral("FNum"));
    if (!fans) return;
    const double v = *fans;
    // Only whole counts 0…16 are taken: 2.0 gives 2, while 2.5 or 20 leaves fanCount_ at 0.
    if (std::isfinite(v) && v == std::floor(v) && v >= 0 && v <= 16) fanCount_ = int64_t(v);
}

std::optional<SensorReading> MacSensors::read() const
{
    if (!isAvailable_) return std::nullopt;
    auto group = [this](const char* name) {
        auto it = groups_.find(QString::fromLatin1(name));
        return temperatureGroup(it == groups_.end() ? std::vector<QString>() : it->second);
    };
    SensorReading reading;
    reading.cpu = group("cpu");
    reading.gpu = group("gpu");
    reading.ssd = group("ssd");
    reading.battery = group("battery");
    // Fan i uses keys Fi followed by Ac, Mn and Mx; a fan whose actual speed is unreadable,
    // non-finite or negative is skipped.
    for (int64_t i = 0; i < fanCount_; ++i) {
        const QString fan = QStringLiteral("F") + QString::number(i);
        auto rpm = readDouble(fan + QStringLiteral("Ac"));
        if (!rpm || !std::isfinite(*rpm) || *rpm < 0) continue;
        const double minimum = readDouble(fan + QStringLiteral("Mn")).value_or(0);
        const double maximum = readDouble(fan + QStringLiteral("Mx")).value_or(0);
        reading.fans.push_back(FanReading{i, *rpm, minimum, maximum});
    }
    return reading;
}

std::optional<MacSensors::KeyValue> MacSensors::readKey(const QString& key) const
{
    const QByteArray name = key.toUtf8();
    std::array<char, 5> type{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    if (smcReadKey(std::string_view(name.constData(), size_t(name.size())), type, data, length) != 0)
        return std::nullopt;
    return KeyValue{QString::fromUtf8(type.data(), qsizetype(strnlen(type.data(), type.size()))),
                    QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(length))};
}

std::optional<double> MacSensors::readDouble(const QString& key) const
{
    auto v = readKey(key);
    return v ? decodeDouble(*v) : std::nullopt;
}

std::optional<double> MacSensors::readInteger(const QString& key) const
{
    auto v = readKey(key);
    if (!v) return std::nullopt;
    if (v->type == QLatin1String("ui8 ") && v->bytes.size() >= 1) return double(uint8_t(v->bytes[0]));
    if (v->type == QLatin1String("ui16") && v->bytes.size() == 2) return double(bigEndian16(v->bytes));
    return std::nullopt;
}

std::optional<TemperatureGroup> MacSensors::temperatureGroup(const std::vector<QString>& keys) const
{
    double sum = 0, maximum = 0;
    int kept = 0;
    for (const auto& key : keys) {
        auto value = readDouble(key);
        if (!value || !plausible(*value)) continue;
        sum += *value;
        // Example: 40, 200, 50 gives average 45 and maximum 50, since 200 is skipped.
        maximum = kept == 0 ? *value : std::max(maximum, *value);
        ++kept;
    }
    if (kept == 0) return std::nullopt;
    return TemperatureGroup{sum / kept, maximum};
}
