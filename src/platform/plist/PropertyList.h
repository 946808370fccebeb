#pragma once

#include "platform/Result.h"
#include "platform/plist/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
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
    };
    Reason reason = Reason::malformed;

    QString sentence() const;
    bool operator==(const PlistError&) const = default;
};

using PlistResult = Result<PlistValue, PlistError>;

inline constexpr int maxPlistDepth = 256;

// Reads either form: "bplist00" binary or XML. Input longer than `limit` bytes is refused unread.
PlistResult parsePropertyList(std::string_view bytes, std::size_t limit);
PlistResult parseXmlPropertyList(std::string_view bytes, std::size_t limit);
PlistResult parseBinaryPropertyList(std::string_view bytes, std::size_t limit);

inline PlistResult parsePropertyList(const QByteArray& bytes, std::size_t limit)
{
    return parsePropertyList(std::string_view(bytes.constData(), std::size_t(bytes.size())), limit);
}

// The XML form with the usual header and document type line, tab-indented.
Result<QByteArray, PlistError> writeXmlPropertyList(const PlistValue& value);

}  // namespace platform
