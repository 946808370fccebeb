#pragma once

#include "platform/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <optional>

// The kinds of alert, in the order they are evaluated. Known to the code as MacAlerts::Kind; it
// lives here so that the event log needs no alert engine.
enum class AlertKind { cpu, memory, storage, thermal, temperature };

inline constexpr std::array<AlertKind, 5> allAlertKinds{AlertKind::cpu, AlertKind::memory, AlertKind::storage,
                                                        AlertKind::thermal, AlertKind::temperature};

// The case name, which is also the JSON form and the tail of the notification identifier.
QString alertKindName(AlertKind kind);
std::optional<AlertKind> alertKindFromName(const QString& name);

// One fired alert as the event log keeps it. Units of `extreme` and `threshold` follow the kind:
// fractions for cpu and storage, a level for memory and thermal, °C for temperature.
struct MacAlertEvent {
    QUuid id;
    AlertKind kind = AlertKind::cpu;
    Date triggeredAt;
    double observedDuration = 0;  // seconds from the start of the stretch to firing
    double extreme = 0;
    double threshold = 0;
    std::optional<double> cpu;
    std::optional<double> memoryUsedFraction;
    std::optional<int64_t> memoryPressureLevel;
    std::optional<double> storageFreeFraction;
    int64_t thermalLevel = 0;
    std::optional<double> cpuTemperature;
    std::optional<QString> topApp;

    bool operator==(const MacAlertEvent&) const = default;
};

// Absent when a number is not finite: such an event cannot be written without losing it.
std::optional<QJsonObject> eventToJson(const MacAlertEvent& event);
// Absent when a required field is missing or malformed, the kind is not one of the five, or the time
// or a reading lies outside its quantity's range (monitor/ReadingRanges.h). The top application comes
// back as one short clean line (recordjson::nameLine).
std::optional<MacAlertEvent> eventFromJson(const QJsonValue& value);
