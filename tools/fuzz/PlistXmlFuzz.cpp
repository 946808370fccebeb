// libFuzzer target: the XML property-list reader, and the writer on whatever it reads.
#include "platform/plist/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::PlistAccount account;
    auto value = platform::parseXmlPropertyList(bytes, 1 << 20, &account);
    // The values read never take more than the input's budget, and that is 48 MiB at most.
    if (account.spent > account.budget || account.budget > platform::plistBudgetCap) std::abort();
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
