// libFuzzer target: the binary property-list reader.
#include "platform/plist/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::PlistAccount account;
    auto value = platform::parseBinaryPropertyList(bytes, 1 << 20, &account);
    // The values read never take more than the input's budget, and that is 48 MiB at most.
    if (account.spent > account.budget || account.budget > platform::plistBudgetCap) std::abort();
    if (value.ok()) {
        auto xml = platform::writeXmlPropertyList(value.value());
        if (xml.ok()) {
            auto again = platform::parsePropertyList(xml.value(), 1 << 26);
            (void)again;  // dates and reals may be finer in binary than XML keeps; no equality here
        }
    }
    return 0;
}
