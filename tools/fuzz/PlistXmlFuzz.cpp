// libFuzzer target: the XML property-list reader, and the writer on whatever it reads.
#include "platform/plist/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::parseXmlPropertyList(bytes, 1 << 20);
    if (value.ok()) {
        // What was read and can be written must read back the same.
        auto xml = platform::writeXmlPropertyList(value.value());
        if (xml.ok()) {
            auto again = platform::parsePropertyList(xml.value(), 1 << 24);
            if (!again.ok() || !(again.value() == value.value())) __builtin_trap();
        }
    }
    return 0;
}
