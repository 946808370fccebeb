// libFuzzer target: the family lookup and the radio dump, as read from a netlink socket.
#include "readings/linux/Nl80211.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)linuxsys::genlFamilyId(bytes, "nl80211");
    // The first message's type stands for the family, so the fuzzer reaches the radio messages.
    std::uint16_t family = 0;
    if (size >= 6) std::memcpy(&family, data + 4, sizeof family);
    for (auto wiphy : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0)}) {
        if (auto modes = linuxsys::parseWiphyDump(bytes, family, wiphy)) (void)linuxsys::phyModesText(*modes);
    }
    return 0;
}
