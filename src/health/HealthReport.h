#pragma once

#include "health/HealthInput.h"
#include "platform/Date.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// One scored line of the health check.
struct HealthItem {
    enum class Kind { battery, storage, disk, thermal, memory, cpu };
    // The grade of a present score: 85 and up, 60 to 84, below 60.
    enum class Level { good, attention, action };

    Kind kind = Kind::battery;
    QString title;
    QString symbol;
    std::optional<int> score;  // absent: no data, shown but not scored
    QString value;
    std::optional<QString> advice;  // several lines joined with "\n"

    Kind id() const { return kind; }

    static QString rawValue(Kind kind);
    // Exact, case-sensitive match of a raw value.
    static std::optional<Kind> kindFromRaw(QStringView raw);
    // The kind's share of the overall score (120 in all).
    static int weight(Kind kind);
    static Level level(int score);
    static QString statusText(Level level);

    bool operator==(const HealthItem&) const = default;
};

// The result of one check: the items in the order battery, storage, disk, thermal, memory, cpu (the
// disk item only when the input knows the SSD's life).
struct HealthReport {
    Date date;
    QString deviceName;
    QString systemVersion;
    std::vector<HealthItem> items;

    static HealthReport build(const HealthInput& input, Date date);

    static HealthItem batteryItem(const HealthInput& input);
    static HealthItem storageItem(const HealthInput& input);
    static std::optional<HealthItem> diskItem(const HealthInput& input);
    static HealthItem thermalItem(const HealthInput& input);
    static HealthItem memoryItem(const HealthInput& input);
    static HealthItem cpuItem(const HealthInput& input);

    // Weighted mean of the scored items, 0 when none is scored.
    int overallScore() const;
    QString verdict() const;
    // Items with advice and a score of 84 or less; those below 60 first, report order kept within.
    std::vector<HealthItem> attentionItems() const;
    int scoredItemCount() const;

    bool operator==(const HealthReport&) const = default;
};
