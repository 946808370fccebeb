#pragma once

#include "platform/Result.h"
#include "platform/plist/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// Why a property list could not be read or written. Every case shows the same sentence: the user
// can do nothing different for one or the other; the reason is there for tests and callers.
struct PlistError {
    enum class Reason {
        malformed,    // not a property list of a known format, or broken inside
        tooLarge,     // past the caller's size limit, or more values than the input can hold
        tooDeep,      // nesting deeper than maxPlistDepth
        cycle,        // a binary object that contains itself
        refused,      // a construct never accepted: entity declarations, UIDs, null
        unwritable,   // a value the XML form cannot carry (a control character)
        outOfTime,    // the caller's deadline passed while reading
    };
    Reason reason = Reason::malformed;

    QString sentence() const;
    bool operator==(const PlistError&) const = default;
};

using PlistResult = Result<PlistValue, PlistError>;

inline constexpr int maxPlistDepth = 256;

// What the values read from an input may take in memory: what the input can honestly hold, at least
// enough for any small reply, and never past the cap whatever the input says. XML spells every value
// out, so its values take a small multiple of its text. A binary value can be a reference of one or two
// bytes to an object written once, so every reference the objects can hold is counted as well: a
// value's slot, or half a dictionary entry with its place in the key index, and a short key's
// characters again. A value that several references share costs once per reference, as it would
// written out. The cap holds a megabyte of two-byte references decoded, and keeps a reply of a few
// megabytes, its own bytes counted, within the 64 MB one may cost.
inline constexpr std::size_t plistBudgetPerInputByte = 16;
inline constexpr std::size_t plistBudgetPerReference = 64;
inline constexpr std::size_t plistBudgetFloor = std::size_t(256) << 10;
inline constexpr std::size_t plistBudgetCap = std::size_t(48) << 20;
std::size_t plistBudget(std::size_t inputBytes, std::size_t references = 0);

// The reader's own accounting of one input, and the time it may take.
struct PlistAccount {
    std::optional<std::chrono::steady_clock::time_point> deadline;  // in: past it, reading ends (outOfTime)
    std::size_t budget = 0;  // out: plistBudget of the input and the references it can hold
    std::size_t spent = 0;   // out: what the values read took, never more than the budget
};

// Reads either form: "bplist00" binary or XML. Input longer than `limit` bytes is refused unread;
// values past the budget end the reading (tooLarge).
PlistResult parsePropertyList(std::string_view bytes, std::size_t limit, PlistAccount* account = nullptr);
PlistResult parseXmlPropertyList(std::string_view bytes, std::size_t limit, PlistAccount* account = nullptr);
PlistResult parseBinaryPropertyList(std::string_view bytes, std::size_t limit, PlistAccount* account = nullptr);

inline PlistResult parsePropertyList(const QByteArray& bytes, std::size_t limit, PlistAccount* account = nullptr)
{
    return parsePropertyList(std::string_view(bytes.constData(), std::size_t(bytes.size())), limit, account);
}

// The XML form with the usual header and document type line, tab-indented.
Result<QByteArray, PlistError> writeXmlPropertyList(const PlistValue& value);

}  // namespace platform
