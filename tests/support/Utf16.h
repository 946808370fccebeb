#pragma once
#include <QString>
#include <string>

namespace testenv {

// A UTF-8 text as the bytes of UTF-16, in either byte order, with or without a byte-order mark.
inline std::string utf16Bytes(const std::string& utf8, bool bigEndian, bool mark)
{
    std::u16string units = QString::fromUtf8(utf8).toStdU16String();
    if (mark)
        units.insert(units.begin(), u'\uFEFF');
    std::string bytes;
    for (const char16_t u : units) {
        const char high = char(u >> 8), low = char(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace testenv
