#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A property-list integer: anything from INT64_MIN to UINT64_MAX. Devices send 64-bit identifiers
// above INT64_MAX, so the unsigned half is kept rather than refused.
class PlistInteger {
public:
    PlistInteger() = default;
    PlistInteger(std::int64_t v) : bits_(std::uint64_t(v)), unsignedHigh_(false) {}
    static PlistInteger fromUnsigned(std::uint64_t v)
    {
        PlistInteger i;
        i.bits_ = v;
        i.unsignedHigh_ = v > std::uint64_t(INT64_MAX);
        return i;
    }

    bool isNegative() const { return !unsignedHigh_ && std::int64_t(bits_) < 0; }
    std::optional<std::int64_t> toInt64() const
    {
        if (unsignedHigh_) return std::nullopt;
        return std::int64_t(bits_);
    }
    std::optional<std::uint64_t> toUInt64() const
    {
        if (isNegative()) return std::nullopt;
        return bits_;
    }
    std::string toDecimal() const;

    bool operator==(const PlistInteger&) const = default;

private:
    std::uint64_t bits_ = 0;
    bool unsignedHigh_ = false;
};

class PlistValue;

// A dictionary that keeps its keys in the order they came; setting a present key replaces its value
// in place.
class PlistDict {
public:
    using Entry = std::pair<QString, PlistValue>;

    PlistDict() = default;
    PlistDict(std::initializer_list<Entry> entries);
    // Entries whose keys are already distinct, kept in their order (the readers dedupe as they go).
    static PlistDict fromDistinct(std::vector<Entry> entries);

    const PlistValue* find(const QString& key) const;
    PlistValue* find(const QString& key);
    void set(const QString& key, PlistValue value);
    bool remove(const QString& key);

    qsizetype size() const;
    bool isEmpty() const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    // Typed look-ups: a value of another type counts as missing.
    const QString* string(const QString& key) const;
    std::optional<std::int64_t> int64(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    const QByteArray* data(const QString& key) const;
    const PlistDict* dict(const QString& key) const;

    bool operator==(const PlistDict& other) const;

private:
    std::vector<Entry> entries_;
};

using PlistArray = std::vector<PlistValue>;

// One property-list value. There is no null: the formats' null and UID markers are refused by the
// readers. Accessors are strict by type: a Bool is never an integer, a Real never an integer.
class PlistValue {
public:
    enum class Type { Bool, Integer, Real, Date, Data, String, Array, Dict };

    PlistValue() : v_(false) {}
    PlistValue(bool b) : v_(b) {}
    PlistValue(int i) : v_(PlistInteger(std::int64_t(i))) {}
    PlistValue(long i) : v_(PlistInteger(std::int64_t(i))) {}
    PlistValue(long long i) : v_(PlistInteger(std::int64_t(i))) {}
    PlistValue(PlistInteger i) : v_(i) {}
    PlistValue(double d) : v_(d) {}
    PlistValue(Date d) : v_(d) {}
    PlistValue(QByteArray d) : v_(std::move(d)) {}
    PlistValue(QString s) : v_(std::move(s)) {}
    PlistValue(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    PlistValue(PlistArray a) : v_(std::move(a)) {}
    PlistValue(PlistDict d) : v_(std::move(d)) {}

    Type type() const { return Type(v_.index()); }

    std::optional<bool> toBool() const;
    const PlistInteger* integer() const { return std::get_if<PlistInteger>(&v_); }
    std::optional<std::int64_t> toInt64() const;
    std::optional<double> toReal() const;
    std::optional<Date> toDate() const;
    const QByteArray* data() const { return std::get_if<QByteArray>(&v_); }
    const QString* string() const { return std::get_if<QString>(&v_); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&v_); }
    const PlistDict* dict() const { return std::get_if<PlistDict>(&v_); }
    PlistArray* array() { return std::get_if<PlistArray>(&v_); }
    PlistDict* dict() { return std::get_if<PlistDict>(&v_); }

    // Reals compare by bits, so a NaN equals a NaN with the same payload (used by round-trip checks).
    bool operator==(const PlistValue& other) const;

private:
    std::variant<bool, PlistInteger, double, Date, QByteArray, QString, PlistArray, PlistDict> v_;
};

// Defined here, where PlistValue is complete.
inline qsizetype PlistDict::size() const { return qsizetype(entries_.size()); }
inline bool PlistDict::isEmpty() const { return entries_.empty(); }
inline std::vector<PlistDict::Entry>::const_iterator PlistDict::begin() const { return entries_.begin(); }
inline std::vector<PlistDict::Entry>::const_iterator PlistDict::end() const { return entries_.end(); }

}  // namespace platform
