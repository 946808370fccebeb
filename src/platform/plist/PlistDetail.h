#pragma once

#include "platform/plist/PlistValue.h"

#include <QHash>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Helpers shared by the readers and the writer of the XML form.
namespace platform::plistdetail {

// "YYYY-MM-DDTHH:MM:SSZ" <-> seconds since 2001-01-01 00:00:00 UTC (whole seconds in the text).
std::optional<double> parseIsoDate(std::string_view text);
std::string formatIsoDate(double secondsSince2001);

// Builds a dictionary in time linear in its entries: a repeated key replaces the earlier value in
// its place, as PlistDict::set does, without scanning every entry for every key.
class DictBuilder {
public:
    void reserve(std::size_t n) { entries_.reserve(n); }
    void set(QString key, PlistValue value)
    {
        // Small dictionaries, nearly all of them, are searched; an index is built past a few keys.
        if (index_.isEmpty() && entries_.size() < indexFrom) {
            for (auto& e : entries_) {
                if (e.first == key) {
                    e.second = std::move(value);
                    return;
                }
            }
        } else {
            if (index_.isEmpty())
                for (std::size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, i);
            if (const auto it = index_.constFind(key); it != index_.constEnd()) {
                entries_[*it].second = std::move(value);
                return;
            }
            index_.insert(key, entries_.size());
        }
        entries_.emplace_back(std::move(key), std::move(value));
    }
    PlistDict take() { return PlistDict::fromDistinct(std::move(entries_)); }

private:
    static constexpr std::size_t indexFrom = 16;
    std::vector<PlistDict::Entry> entries_;
    QHash<QString, std::size_t> index_;
};

}  // namespace platform::plistdetail
