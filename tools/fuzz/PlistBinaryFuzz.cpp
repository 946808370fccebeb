// libFuzzer target: the binary property-list reader.
#include "platform/plist/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::parseBinaryPropertyList(bytes, 1 << 20);
    if (value.ok()) {
        auto xml = platform::writeXmlPropertyList(value.value());
        if (xml.ok()) {
            auto again = platform::parsePropertyList(xml.value(), 1 << 26);
            (void)again;  // dates and reals may be finer in binary than XML keeps; no equality here
        }
    }
    return 0;
}
