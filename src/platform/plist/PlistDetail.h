#pragma once

#include "platform/plist/PlistValue.h"
#include "platform/plist/PropertyList.h"

#include <QHash>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Helpers shared by the readers and the writer of the XML form.
namespace platform::plistdetail {

// The memory the values of one input take, charged as they are made, before they are allocated; and
// the caller's deadline, looked at every so many steps.
class DecodeBudget {
public:
    DecodeBudget(std::size_t budget, PlistAccount* account)
        : account_(account ? account : &own_), budget_(budget)
    {
        account_->budget = budget_;
        account_->spent = 0;
    }

    // Takes `bytes` from the budget; false, with the reason kept, once it is spent or out of time.
    bool charge(std::uint64_t bytes)
    {
        if (!step()) return false;
        if (bytes > budget_ - account_->spent) return fail(PlistError::Reason::tooLarge);
        account_->spent += std::size_t(bytes);
        return true;
    }
    // One step of work that makes nothing: only the deadline is looked at.
    bool step()
    {
        if (failure_) return false;
        if (account_->deadline && ++steps_ % 4096 == 0 && std::chrono::steady_clock::now() >= *account_->deadline)
            return fail(PlistError::Reason::outOfTime);
        return true;
    }
    std::optional<PlistError::Reason> failure() const { return failure_; }

    // What one slot of a container, one dictionary entry (and its place in the key index of a large
    // dictionary) and a string's characters take.
    static constexpr std::size_t valueCost = sizeof(PlistValue);
    static constexpr std::size_t entryCost = sizeof(PlistDict::Entry);
    static constexpr std::size_t indexCost = 32;
    static constexpr std::uint64_t stringCost(std::uint64_t characters) { return 2 * characters; }

private:
    bool fail(PlistError::Reason r)
    {
        if (!failure_) failure_ = r;
        return false;
    }

    PlistAccount own_;
    PlistAccount* account_;
    std::size_t budget_;
    std::uint64_t steps_ = 0;
    std::optional<PlistError::Reason> failure_;
};

// "YYYY-MM-DDTHH:MM:SSZ" <-> seconds since 2001-01-01 00:00:00 UTC (whole seconds in the text).
std::optional<double> parseIsoDate(std::string_view text);
std::string formatIsoDate(double secondsSince2001);

// Builds a dictionary in time linear in its entries: a repeated key replaces the earlier value in
// its place, as PlistDict::set does, without scanning every entry for every key.
class DictBuilder {
public:
    // Small dictionaries, nearly all of them, are searched; an index is built past this many keys.
    static constexpr std::size_t indexFrom = 16;

    std::size_t size() const { return entries_.size(); }
    void reserve(std::size_t n) { entries_.reserve(n); }
    void set(QString key, PlistValue value)
    {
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
    std::vector<PlistDict::Entry> entries_;
    QHash<QString, std::size_t> index_;
};

}  // namespace platform::plistdetail
