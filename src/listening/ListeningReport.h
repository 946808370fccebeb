#pragma once
#include "listening/ListeningSample.h"
#include "platform/Date.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stop_token>
#include <vector>

class QTimeZone;

namespace listening {

// What is kept of an imported Health export: per-day listening time and energy-averaged level, for all
// headphones together and per headphone group, cut into the days of the import's time zone.

struct ListeningDay {
    Date date;                 // start of the calendar day
    double duration = 0;       // seconds, > 0
    std::optional<double> averageDecibels;
    bool operator==(const ListeningDay&) const = default;
};

struct ListeningSummary {
    double duration = 0;       // seconds, sum of the days
    Date firstRecord;          // date of the first day
    std::optional<double> averageDecibels;
    std::vector<ListeningDay> days;  // strictly ascending, never empty
    bool operator==(const ListeningSummary&) const = default;

    bool isValid() const;
};

// A headphone's name as a report keeps it, built or read back, and as the builder groups it: one
// trimmed clean line of at most 128 characters (an imported name has at most 100); absent when nothing
// of it shows.
std::optional<QString> headphoneNameLine(const std::optional<QString>& name);

struct ListeningDevice {
    std::optional<QString> name;  // absent for the records without a headphone name
    ListeningSummary summary;
    bool operator==(const ListeningDevice&) const = default;
};

struct ListeningReport {
    Date importedAt;
    QString timeZoneIdentifier;
    ListeningSummary all;
    std::vector<ListeningDevice> devices;  // longest listening first, then by name
    bool operator==(const ListeningReport&) const = default;

    // The file form: compact JSON with the keys in field order, absent optionals left out. Absent when a
    // number is not finite (JSON has no form for it).
    std::optional<QByteArray> encode() const;
    // Absent when the text is not JSON, a required key is missing or a value has the wrong type. Names
    // come back as headphoneNameLine keeps them.
    static std::optional<ListeningReport> decode(const QByteArray& json);
    // Per-day totals of the samples in the days of `zone`, every instant counted once however many
    // records overlap it. Throws ReportError::empty or ReportError::tooLarge, or Cancelled.
    static ListeningReport build(std::vector<ListeningSample> samples, const QTimeZone& zone, Date now,
                                 std::stop_token stop = {}, int dayBudget = 100000);
    // The checks a saved report must pass before it is shown: summaries valid, at least one device, a
    // time zone the system knows.
    bool isValid() const;
};

}  // namespace listening
