#pragma once

#include "platform/plist/PlistValue.h"

#include <QString>
#include <array>

// Replies a healthy device can send that are large for their kind: battery entries with long charge
// histories. Written in binary, equal integers are one object, so most of such a reply is references
// of one or two bytes.
namespace fakeiphone::honest {

// `samples` daily figures drifting through a band of `spread` values from `base`.
inline platform::PlistArray history(int samples, int base, int spread, int step)
{
    platform::PlistArray a;
    a.reserve(std::size_t(samples));
    for (int i = 0; i < samples; ++i) a.push_back(platform::PlistValue(base + (i * step) % spread));
    return a;
}

// A battery entry whose charge history holds `samples` percentages. With its few other objects it has
// fewer than 256, so every reference of its binary form takes one byte.
inline platform::PlistDict chargeHistoryEntry(int samples)
{
    return platform::PlistDict{{"CycleCount", 412},       {"CurrentCapacity", 76},     {"DesignCapacity", 3279},
                               {"IsCharging", false},     {"ExternalConnected", false}, {"Voltage", 3912},
                               {"InstantAmperage", -412}, {"ChargeHistory", history(samples, 0, 101, 7)}};
}

// A battery entry of a few hundred keys, shaped like a real one: the readings the report takes, the
// charger's details, counters and texts, and sixteen charge-history arrays of `samples` figures each
// (percentages, voltages, temperatures, currents, resistances, capacities).
inline platform::PlistDict batteryEntry(int samples)
{
    using platform::PlistDict;
    PlistDict data{{"DesignCapacity", 3279}, {"NominalChargeCapacity", 2904}, {"AppleRawMaxCapacity", 2951},
                   {"ChemID", 31017},        {"Serial", "F8Y2153C0ZXQ7LJ1A"}, {"ManufactureDate", "2215"}};
    static constexpr std::array stems = {"CellVoltage", "WeightedRa", "Qmax", "ResScale", "DOD0", "PassedCharge",
                                         "TotalOperatingTime", "LifetimeMaxTemp", "LifetimeMinTemp",
                                         "AverageTemperature", "FlashWriteCount", "ChargeAccum", "RaTableRaw",
                                         "CycleCountLastQmax", "DataFlashWriteCount", "ISS", "GasGaugeFirmware",
                                         "AlgoChemID", "CellWom", "MaximumDeltaVoltage"};
    for (int i = 0; i < 200; ++i)
        data.set(QString::fromLatin1(stems[std::size_t(i) % stems.size()]) + QString::number(i / int(stems.size())),
                 (i % 7 == 0) ? platform::PlistValue(QStringLiteral("rev %1.%2").arg(i).arg(i % 13))
                              : platform::PlistValue(i * 7919 % 100000));
    const struct {
        const char* name;
        int base, spread, step;
    } histories[] = {{"DailyMaxSoc", 60, 41, 7},      {"DailyMinSoc", 0, 61, 11},
                     {"ChargeHistory", 0, 101, 3},    {"CellVoltage", 3400, 1000, 37},
                     {"WeightedRa", 50, 250, 13},     {"Qmax", 2800, 500, 17},
                     {"TemperatureSamples", 2500, 1500, 29}, {"CurrentSamples", -3000, 6000, 97},
                     {"DailyMaxTemp", 2800, 1200, 19}, {"DailyMinTemp", 1500, 1000, 23},
                     {"VoltageAtFull", 4300, 150, 7}, {"VoltageAtEmpty", 3300, 200, 11},
                     {"ChargeDuration", 0, 600, 41},  {"DischargeDuration", 0, 1440, 53},
                     {"ResScaleHistory", 100, 300, 31}, {"QmaxCell0", 2800, 500, 43}};
    for (const auto& h : histories) data.set(QString::fromLatin1(h.name) + "History", history(samples, h.base, h.spread, h.step));

    PlistDict entry{{"CycleCount", 412},
                    {"CurrentCapacity", 76},
                    {"IsCharging", true},
                    {"ExternalConnected", true},
                    {"Voltage", 3912},
                    {"InstantAmperage", 1204},
                    {"AdapterDetails", PlistDict{{"Watts", 20}, {"Name", "20W USB-C Power Adapter"}}},
                    {"BatteryData", data}};
    for (int i = 0; i < 80; ++i)
        entry.set(QStringLiteral("BatteryStatus%1").arg(i), (i % 5 == 0) ? platform::PlistValue(i % 2 == 0)
                                                                           : platform::PlistValue(i * 104729 % 65536));
    return entry;
}

// A device as a daemon lists it, with every property daemons send: for a device on a cable its speed,
// place and product and its serial number in three forms, or for one on the network its service
// name, interface and socket address. Serial numbers take their longest form, 40 characters.
inline platform::PlistValue attachedDevice(std::int64_t id, bool network)
{
    using platform::PlistDict;
    const QString serial = QStringLiteral("%1").arg(id, 40, 10, QLatin1Char('0'));
    PlistDict properties{{"ConnectionType", network ? "Network" : "USB"}, {"DeviceID", id}};
    if (network) {
        properties.set(QStringLiteral("EscapedFullServiceName"),
                       QStringLiteral("f4:af:e7:12:34:56@fe80::f6af:e7ff:fe12:3456-supportsRP-24._apple-mobdev2._tcp.local."));
        properties.set(QStringLiteral("InterfaceIndex"), 12);
        properties.set(QStringLiteral("NetworkAddress"), QByteArray(152, '\x1c'));
    } else {
        properties.set(QStringLiteral("ConnectionSpeed"), 480000000);
        properties.set(QStringLiteral("LocationID"), std::int64_t(4294967295));
        properties.set(QStringLiteral("ProductID"), 4776);
        properties.set(QStringLiteral("USBSerialNumber"), serial);
    }
    properties.set(QStringLiteral("SerialNumber"), serial);
    properties.set(QStringLiteral("UDID"), serial);
    return platform::PlistValue(PlistDict{{"DeviceID", id}, {"MessageType", "Attached"}, {"Properties", properties}});
}

// The relay's answer carrying an entry.
inline platform::PlistDict relayReply(const platform::PlistDict& entry)
{
    return platform::PlistDict{{"Status", "Success"}, {"Diagnostics", platform::PlistDict{{"IORegistry", entry}}}};
}

}  // namespace fakeiphone::honest
