/*
 * Decodes a binary property list. Trailer::read checks the 32-byte trailer at the end of the
 * input. The parser then starts at the top object and walks down through arrays and dictionaries
 * by way of `child`, which checks each reference before `object` looks up that object's offset and
 * decodes it by its marker byte. Four members are shared through the walk: `onStack_` marks the
 * containers being decoded so that a cycle is caught, `leaves_` keeps decoded strings and data by
 * reference, `budget_` charges costs, and `failure_` holds the first reason for failing.
 */
#include "platform/plist/PlistDetail.h"
#include "platform/plist/PropertyList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

using Reason = PlistError::Reason;
using plistdetail::DecodeBudget;

// Reads `n` bytes at `at` as an unsigned big-endian number. The caller keeps `n` at 8 or less and
// keeps the range inside `b`. Example: the bytes 01 02 give 258.
std::uint64_t bigEndian(std::string_view b, std::size_t at, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

constexpr std::size_t headerSize = 8, trailerSize = 32;

// The trailer's numbers, each checked against the file: nothing when they do not fit it.
struct Trailer {
    std::size_t offsetSize = 0, refSize = 0, count = 0, top = 0, tableOffset = 0;

    static std::optional<Trailer> read(std::string_view b)
    {
        // The shortest acceptable input is 41 bytes: the "bplist00" magic, the trailer, and at
        // least one byte of object data.
        if (b.size() < headerSize + trailerSize + 1 || b.substr(0, 8) != "bplist00") return std::nullopt;
        const std::size_t t = b.size() - trailerSize;
        Trailer r;
        // The trailer holds two width bytes at positions 6 and 7, then three 8-byte big-endian
        // numbers: the object count, the top object, and the offset of the offset table.
        r.offsetSize = std::uint8_t(b[t + 6]);
        r.refSize = std::uint8_t(b[t + 7]);
        const std::uint64_t count = bigEndian(b, t + 8, 8), top = bigEndian(b, t + 16, 8);
        const std::uint64_t tableOffset = bigEndian(b, t + 24, 8);
        if (r.offsetSize < 1 || r.offsetSize > 8 || r.refSize < 1 || r.refSize > 8) return std::nullopt;
        // Every object takes at least one byte, so a count larger than the input cannot be true.
        // Capping it here also bounds the size of `onStack_`.
        if (count < 1 || count > b.size() || top >= count) return std::nullopt;
        // The table must lie between the header and the trailer and have room for `count` entries.
        // Dividing rather than multiplying cannot overflow. Example: offsetSize 2 with 9 bytes of
        // room allows 4 entries, so a count of 5 is refused.
        if (tableOffset < headerSize || tableOffset > t || (t - tableOffset) / r.offsetSize < count) return std::nullopt;
        r.count = std::size_t(count);
        r.top = std::size_t(top);
        r.tableOffset = std::size_t(tableOffset);
        return r;
    }

    // The most references the objects can hold: every one lies inside them, refSize bytes each.
    std::size_t references() const { return (tableOffset - headerSize) / refSize; }
};

// Every number in the file is checked against the file before it is used; nothing is trusted. What
// the values take is charged as they are made: a container's slots before they are reserved, a
// string's or data's bytes at every reference to it.
class BinaryPlistParser {
public:
    // `trailer_` is declared before `budget_`, so it is already set when the budget is sized from
    // it.
    BinaryPlistParser(std::string_view bytes, PlistAccount* account)
        : b_(bytes), trailer_(Trailer::read(bytes)),
          budget_(plistBudget(bytes.size(), trailer_ ? trailer_->references() : 0), account)
    {
    }

    PlistResult run()
    {
        if (!trailer_) return PlistError{Reason::malformed};
        // Offsets are read from the table when an object is visited, so a table of millions of
        // objects that nothing references costs nothing.
        onStack_.assign(trailer_->count, false);
        if (!budget_.charge(DecodeBudget::valueCost)) return PlistError{*budget_.failure()};
        auto v = object(trailer_->top, 1);
        // The budget is checked first, because running out of budget returns nothing without
        // setting `failure_`.
        if (budget_.failure()) return PlistError{*budget_.failure()};
        if (failure_) return PlistError{*failure_};
        // Each path that returns nothing has recorded either `failure_` or the budget's reason, so
        // `v` holds a value here.
        return std::move(*v);
    }

private:
    std::uint64_t be(std::size_t at, std::size_t n) const { return bigEndian(b_, at, n); }

    // Only the first reason is kept. Callers higher up only see the nullopt as it passes through.
    std::optional<PlistValue> failWith(Reason r)
    {
        if (!failure_) failure_ = r;
        return std::nullopt;
    }

    // Takes `bytes` from the budget; the reading ends once it is spent or out of time.
    bool charge(std::uint64_t bytes) { return budget_.charge(bytes); }
    std::optional<PlistValue> overBudget() { return std::nullopt; }  // the budget keeps the reason

    // Strings and data are decoded once and every further reference shares the first one's buffer;
    // each reference is still charged for the whole of it.
    static constexpr std::size_t keptCost = 64;  // the cache's own entry
    // The caller has already charged the payload; this charges only the cache entry itself. The
    // entry is keyed by object reference.
    std::optional<PlistValue> keep(std::size_t ref, PlistValue v)
    {
        if (!charge(keptCost)) return overBudget();
        leaves_.emplace(ref, v);
        return v;
    }

    // Only strings and data are ever kept, so every other kind costs nothing extra when it is
    // reused.
    static std::uint64_t payloadCost(const PlistValue& v)
    {
        if (const QByteArray* d = v.data()) return std::uint64_t(d->size());
        if (const QString* s = v.string()) return DecodeBudget::stringCost(std::uint64_t(s->size()));
        return 0;
    }

    // Count of a variable-size object: the marker's low nibble, or 0xF and an integer object after it.
    bool count(std::size_t& at, std::uint8_t nibble, std::uint64_t& out)
    {
        if (nibble != 0xF) {
            out = nibble;
            return true;
        }
        if (at >= trailer_->tableOffset) return false;
        const std::uint8_t m = std::uint8_t(b_[at]);
        // Only integer markers with widths 1, 2, 4 or 8 bytes (low nibble 0 to 3) can carry a
        // count.
        if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
        const std::size_t n = std::size_t(1) << (m & 0x0F);
        // `at` is below `tableOffset` here, so this subtraction cannot wrap.
        if (trailer_->tableOffset - at - 1 < n) return false;
        out = be(at + 1, n);
        at += 1 + n;
        return true;
    }

    // Whether n items of `size` bytes fit between `at` and the end of the objects.
    bool fits(std::size_t at, std::uint64_t n, std::size_t size) const
    {
        // The division avoids overflow when `n` is huge. Example: with 10 bytes left and `size` 2,
        // up to 5 items fit.
        return at <= trailer_->tableOffset && n <= (trailer_->tableOffset - at) / size;
    }

    std::optional<PlistValue> object(std::size_t ref, int depth)
    {
        if (depth > maxPlistDepth) return failWith(Reason::tooDeep);
        // Only containers set this flag, so meeting one again on its own descent path means it
        // contains itself.
        if (onStack_[ref]) return failWith(Reason::cycle);
        if (const auto kept = leaves_.find(ref); kept != leaves_.end()) {
            // A reused leaf is charged its full payload again, so many references to one large
            // string cost as much as many copies would.
            if (!charge(payloadCost(kept->second))) return overBudget();
            return kept->second;
        }
        // `ref` is below `count`, and the trailer check left room for `count` entries, so this
        // read stays in the table.
        const std::uint64_t offset = be(trailer_->tableOffset + ref * trailer_->offsetSize, trailer_->offsetSize);
        // The offset must point past the 8-byte header and before the table, which also guarantees
        // that the marker byte exists.
        if (offset < 8 || offset >= trailer_->tableOffset) return failWith(Reason::malformed);
        std::size_t at = std::size_t(offset);
        const std::uint8_t marker = std::uint8_t(b_[at++]);
        const std::uint8_t nibble = marker & 0x0F;
        switch (marker >> 4) {
        // 0x08 and 0x09 are the booleans. 0x00 is refused rather than treated as malformed, and
        // any other marker in this group is malformed.
        case 0x0:
            if (marker == 0x08) return PlistValue(false);
            if (marker == 0x09) return PlistValue(true);
            return failWith(marker == 0x00 ? Reason::refused : Reason::malformed);
        case 0x1: {
            // A nibble of 0 to 4 selects a width of 1, 2, 4, 8 or 16 bytes.
            if (nibble > 4) return failWith(Reason::malformed);
            const std::size_t n = std::size_t(1) << nibble;
            if (!fits(at, 1, n)) return failWith(Reason::malformed);
            // Widths below 8 bytes are read as non-negative. Eight bytes are reinterpreted as
            // two's complement, so FF×8 gives -1.
            if (n < 8) return PlistValue(PlistInteger(std::int64_t(be(at, n))));
            if (n == 8) return PlistValue(PlistInteger(std::int64_t(be(at, 8))));
            // 16 bytes: a signed 128-bit number, accepted while it lies in the 64-bit ranges.
            const std::uint64_t high = be(at, 8), low = be(at + 8, 8);
            if (high == 0) return PlistValue(PlistInteger::fromUnsigned(low));
            // Example: a high half of all ones and a low half of all ones gives -1. A high half of
            // 1 is refused.
            if (high == ~std::uint64_t(0) && (low >> 63) == 1) return PlistValue(PlistInteger(std::int64_t(low)));
            return failWith(Reason::malformed);
        }
        case 0x2: {
            // Nibble 2 is a 4-byte float, widened to double. Nibble 3 is an 8-byte double. Any
            // other width is malformed.
            if (nibble == 2 && fits(at, 1, 4))
                return PlistValue(double(std::bit_cast<float>(std::uint32_t(be(at, 4)))));
            if (nibble == 3 && fits(at, 1, 8)) return PlistValue(std::bit_cast<double>(be(at, 8)));
            return failWith(Reason::malformed);
        }
        case 0x3:
            if (marker != 0x33 || !fits(at, 1, 8)) return failWith(Reason::malformed);
            return PlistValue(Date{std::bit_cast<double>(be(at, 8))});
        case 0x4: {
            std::uint64_t n;
            if (!count(at, nibble, n) || !fits(at, n, 1)) return failWith(Reason::malformed);
            // The bytes are charged before the copy is made.
            if (!charge(n)) return overBudget();
            return keep(ref, PlistValue(QByteArray(b_.data() + at, qsizetype(n))));
        }
        case 0x5: {
            std::uint64_t n;
            if (!count(at, nibble, n) || !fits(at, n, 1)) return failWith(Reason::malformed);
            // Each byte must be 7-bit, and the whole string is charged before it is scanned.
            if (!charge(DecodeBudget::stringCost(n))) return overBudget();
            for (std::size_t i = 0; i < n; ++i)
                if (std::uint8_t(b_[at + i]) > 0x7F) return failWith(Reason::malformed);
            return keep(ref, PlistValue(QString::fromLatin1(b_.data() + at, qsizetype(n))));
        }
        case 0x6: {
            std::uint64_t n;
            // The string is `n` big-endian UTF-16 units, which takes 2n bytes.
            if (!count(at, nibble, n) || !fits(at, n, 2)) return failWith(Reason::malformed);
            if (!charge(DecodeBudget::stringCost(n))) return overBudget();
            QString s(qsizetype(n), Qt::Uninitialized);
            for (std::size_t i = 0; i < n; ++i) s[qsizetype(i)] = QChar(char16_t(be(at + 2 * i, 2)));
            if (!validUtf16(s)) return failWith(Reason::malformed);
            return keep(ref, PlistValue(std::move(s)));
        }
        case 0x8: return failWith(Reason::refused);
        case 0xA: {
            std::uint64_t n;
            if (!count(at, nibble, n) || !fits(at, n, trailer_->refSize)) return failWith(Reason::malformed);
            // The slots are charged before they are reserved, so a claimed count of millions fails
            // the budget instead of allocating.
            if (!charge(n * DecodeBudget::valueCost)) return overBudget();
            // If a child fails, the whole parse ends, so a flag left set is never read again.
            onStack_[ref] = true;
            PlistArray items;
            items.reserve(std::size_t(n));
            for (std::size_t i = 0; i < n; ++i) {
                auto item = child(at + i * trailer_->refSize, depth);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            onStack_[ref] = false;
            return PlistValue(std::move(items));
        }
        case 0xD: {
            std::uint64_t n;
            const std::size_t r = trailer_->refSize;
            // The `n` key references come first, then the `n` value references, and both runs must
            // fit.
            if (!count(at, nibble, n) || !fits(at, n, r) || !fits(at + n * r, n, r)) return failWith(Reason::malformed);
            // Dictionaries of at least `indexFrom` entries also pay for an index on every entry.
            const std::uint64_t indexed = n >= plistdetail::DictBuilder::indexFrom ? DecodeBudget::indexCost : 0;
            if (!charge(n * (DecodeBudget::entryCost + indexed))) return overBudget();
            onStack_[ref] = true;
            plistdetail::DictBuilder dict;
            dict.reserve(std::size_t(n));
            for (std::size_t i = 0; i < n; ++i) {
                auto key = child(at + i * trailer_->refSize, depth);
                if (!key) return std::nullopt;
                // Every key must decode to a string; a key of any other kind makes the dictionary
                // malformed.
                if (!key->string()) return failWith(Reason::malformed);
                auto value = child(at + (n + i) * trailer_->refSize, depth);
                if (!value) return std::nullopt;
                dict.set(*key->string(), std::move(*value));
            }
            onStack_[ref] = false;
            return PlistValue(dict.take());
        }
        // Markers 0x7, 0x9, 0xB, 0xC, 0xE and 0xF fall here.
        default: return failWith(Reason::malformed);
        }
    }

    std::optional<PlistValue> child(std::size_t refAt, int depth)
    {
        // Each reference followed counts as a step, so a wide or deeply shared graph runs out of
        // budget even when it decodes nothing new.
        if (!budget_.step()) return overBudget();
        const std::uint64_t ref = be(refAt, trailer_->refSize);
        // Checked before `object` indexes `onStack_` and the offset table with this reference.
        if (ref >= trailer_->count) return failWith(Reason::malformed);
        return object(std::size_t(ref), depth + 1);
    }

    // A high surrogate must be followed by a low one, and a low surrogate may not stand alone.
    // Example: D83D DE00 is accepted, while DE00 by itself is refused.
    static bool validUtf16(const QString& s)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
                ++i;
            } else if (QChar::isLowSurrogate(c)) {
                return false;
            }
        }
        return true;
    }

    // A view of the caller's bytes, which must outlive the parser.
    std::string_view b_;
    std::optional<Trailer> trailer_;
    std::vector<bool> onStack_;
    DecodeBudget budget_;
    // Decoded strings and data, keyed by object reference.
    std::unordered_map<std::size_t, PlistValue> leaves_;
    std::optional<Reason> failure_;
};

}  // namespace

PlistResult parseBinaryPropertyList(std::string_view bytes, std::size_t limit, PlistAccount* account)
{
    // Oversized input is refused before the trailer is read.
    if (bytes.size() > limit) return PlistError{Reason::tooLarge};
    return BinaryPlistParser(bytes, account).run();
}

}  // namespace platform
