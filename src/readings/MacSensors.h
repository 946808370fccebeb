#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Average and hottest of one sensor group, °C, over the sensors that currently read 5…130.
struct TemperatureGroup {
    double average = 0;
    double maximum = 0;

    bool operator==(const TemperatureGroup&) const = default;
};

// One fan by its index from 0. Minimum and maximum are 0 when the controller does not report them.
struct FanReading {
    int64_t id = 0;
    double rpm = 0;
    double minimum = 0;
    double maximum = 0;

    bool operator==(const FanReading&) const = default;
};

// One read of the temperature sensors and fans. A group is absent when none of its sensors gave a
// plausible value at this moment; only fans that reported a speed are listed, by ascending index.
struct SensorReading {
    std::optional<TemperatureGroup> cpu;
    std::optional<TemperatureGroup> gpu;
    std::optional<TemperatureGroup> ssd;
    std::optional<TemperatureGroup> battery;
    std::vector<FanReading> fans;

    bool operator==(const SensorReading&) const = default;
};

// Finds once which controller keys carry plausible temperatures and how many fans there are, then
// reads them. Opens the controller connection when made and closes it when destroyed. One instance,
// used from one thread at a time (the sensor worker); no lock.
class MacSensors {
public:
    // A key's data type as the controller gives it (four characters, trailing blanks kept) and its bytes.
    struct KeyValue {
        QString type;
        QByteArray bytes;
    };

    MacSensors();
    ~MacSensors();
    MacSensors(const MacSensors&) = delete;
    MacSensors& operator=(const MacSensors&) = delete;

    // "cpu", "gpu", "ssd", "battery" → the keys found for it, in the order of the key walk; a group
    // without keys has no entry.
    const std::map<QString, std::vector<QString>>& groups() const { return groups_; }
    // 0…16; 0 when the controller reports no usable count.
    int64_t fanCount() const { return fanCount_; }
    // The connection opened; otherwise no reading is ever produced.
    bool isAvailable() const { return isAvailable_; }

    void discover();
    std::optional<SensorReading> read() const;

    std::optional<KeyValue> readKey(const QString& key) const;
    // "flt ", "fpe2" and "sp78" values.
    std::optional<double> readDouble(const QString& key) const;
    // "ui8 " and "ui16" values.
    std::optional<double> readInteger(const QString& key) const;
    // Average and maximum over the keys that read 5…130 now; nothing when none does.
    std::optional<TemperatureGroup> temperatureGroup(const std::vector<QString>& keys) const;

private:
    std::map<QString, std::vector<QString>> groups_;
    int64_t fanCount_ = 0;
    bool isAvailable_ = false;
};
