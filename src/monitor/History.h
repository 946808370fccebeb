#pragma once

#include "platform/Date.h"

#include <optional>
#include <vector>

struct Sample {
    long long id = 0;
    double value = 0;
    Date date;
    bool operator==(const Sample&) const = default;
};

// A short rolling series of timestamped values, copied by value.
struct History {
    std::vector<Sample> samples;  // oldest first, in the order of appending
    long long nextID = 0;
    int capacity = 60;
    std::optional<double> maximumAge;  // seconds before the newest sample

    History() = default;
    explicit History(int capacity, std::optional<double> maximumAge = std::nullopt)
        : capacity(capacity), maximumAge(maximumAge) {}

    void append(double value, Date date);
    // The largest value; 0 for an empty series.
    double peak() const;

    bool operator==(const History&) const = default;
};
