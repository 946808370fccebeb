#pragma once
#include <QString>
#include <optional>

namespace listening {

// The group name of a headphone exposure record, from the record's "device" attribute
// ("<<HKDevice: 0x…>, name:AirPods Pro, manufacturer:Apple Inc., model:0x2014, …>"). Absent when the text
// names the host device, or gives only identifiers or generic words.
std::optional<QString> headphoneNameFromDevice(const std::optional<QString>& device);

// The trimmed text, unless it is empty, over 100 characters or 1,024 bytes of UTF-8, the host device, an
// identifier, a part number, only digits, holds ":" "<" or control characters, or is a generic word.
std::optional<QString> cleanHeadphoneName(const std::optional<QString>& text);

// The marketing name of an Apple or Beats headphone from its model (product id, model identifier or part
// number), when the maker or a hint word says it is one.
std::optional<QString> knownHeadphoneName(const QString& model, const std::optional<QString>& manufacturer,
                                          const std::optional<QString>& name);

bool isHostDeviceName(const QString& text);

// The product table: marketing name of a 16-bit product id.
std::optional<QString> headphoneProductName(quint16 productId);

}  // namespace listening
