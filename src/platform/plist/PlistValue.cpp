/*
 * Implements the value model. Integers print as signed or unsigned decimal according to their
 * flag. Dictionaries are vectors of key/value pairs, searched linearly, that keep insertion order.
 * Typed look-ups return null or empty for a missing key or a value of another type. Equality
 * compares reals and dates by their bit patterns, so written and re-read values can be matched
 * exactly.
 */
#include "platform/plist/PlistValue.h"

#include <bit>
#include <charconv>

namespace platform {

std::string PlistInteger::toDecimal() const
{
    // 24 bytes hold the longest output, which is twenty characters for either -9223372036854775808
    // or 18446744073709551615.
    char buf[24];
    auto r = unsignedHigh_ ? std::to_chars(buf, buf + sizeof buf, bits_)
                           : std::to_chars(buf, buf + sizeof buf, std::int64_t(bits_));
    return std::string(buf, r.ptr);
}

PlistDict::PlistDict(std::initializer_list<Entry> entries)
{
    // Goes through set, so a repeated key keeps its first position and takes the last value: {a:1,
    // b:2, a:3} gives a=3 then b=2.
    for (const auto& e : entries) set(e.first, e.second);
}

PlistDict PlistDict::fromDistinct(std::vector<Entry> entries)
{
    PlistDict d;
    // Keys are not checked for duplicates; find would return only the first of any repeated key.
    d.entries_ = std::move(entries);
    return d;
}

const PlistValue* PlistDict::find(const QString& key) const
{
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

PlistValue* PlistDict::find(const QString& key)
{
    return const_cast<PlistValue*>(std::as_const(*this).find(key));
}

void PlistDict::set(const QString& key, PlistValue value)
{
    for (auto& e : entries_) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(key, std::move(value));
}

bool PlistDict::remove(const QString& key)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            // Erasing keeps the order of the remaining entries.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

const QString* PlistDict::string(const QString& key) const
{
    const PlistValue* v = find(key);
    return v ? v->string() : nullptr;
}

std::optional<std::int64_t> PlistDict::int64(const QString& key) const
{
    const PlistValue* v = find(key);
    return v ? v->toInt64() : std::nullopt;
}

std::optional<bool> PlistDict::boolean(const QString& key) const
{
    const PlistValue* v = find(key);
    return v ? v->toBool() : std::nullopt;
}

const QByteArray* PlistDict::data(const QString& key) const
{
    const PlistValue* v = find(key);
    return v ? v->data() : nullptr;
}

const PlistDict* PlistDict::dict(const QString& key) const
{
    const PlistValue* v = find(key);
    return v ? v->dict() : nullptr;
}

bool PlistDict::operator==(const PlistDict& other) const
{
    // Order matters: the same entries in a different order compare unequal.
    return entries_ == other.entries_;
}

std::optional<bool> PlistValue::toBool() const
{
    if (const bool* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::toInt64() const
{
    if (const PlistInteger* i = integer()) return i->toInt64();
    return std::nullopt;
}

std::optional<double> PlistValue::toReal() const
{
    if (const double* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

std::optional<Date> PlistValue::toDate() const
{
    if (const Date* d = std::get_if<Date>(&v_)) return *d;
    return std::nullopt;
}

bool PlistValue::operator==(const PlistValue& other) const
{
    // Different alternatives never match, so an Integer 1 differs from a Real 1.0 or a Bool true.
    if (v_.index() != other.v_.index()) return false;
    if (const double* d = std::get_if<double>(&v_))
        return std::bit_cast<std::uint64_t>(*d) == std::bit_cast<std::uint64_t>(std::get<double>(other.v_));
    if (const Date* d = std::get_if<Date>(&v_))
        return std::bit_cast<std::uint64_t>(d->seconds)
            == std::bit_cast<std::uint64_t>(std::get<Date>(other.v_).seconds);
    return v_ == other.v_;
}

}  // namespace platform
