#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace linuxsys {

// What one Wi-Fi radio supports, gathered over the messages of the kernel's wireless (nl80211)
// description of it. The kernel may split one radio over many messages; they add up.
struct WiphyModes {
    bool band2GHz = false;
    bool band5GHz = false;
    bool ht = false;   // 802.11n
    bool vht = false;  // 802.11ac
    bool he = false;   // 802.11ax
    bool eht = false;  // 802.11be

    bool operator==(const WiphyModes&) const = default;
};

// The id of the family `name` in a generic-netlink controller's reply to a family lookup; absent
// when the reply is an error (the family is not loaded), names another family or is malformed.
std::optional<uint16_t> genlFamilyId(std::span<const uint8_t> reply, std::string_view name);

// The modes of one radio from the received bytes of a GET_WIPHY dump (netlink messages one after
// another, as read from the socket). Only messages of `family` count. With `wiphy` given, only that
// radio's messages count; without, the first radio seen. Absent when no message describes it.
std::optional<WiphyModes> parseWiphyDump(std::span<const uint8_t> bytes, uint16_t family, std::optional<uint32_t> wiphy);

// The modes as the profiler words them: "802.11 a/b/g/n/ac/ax"; absent when the radio states no band.
std::optional<QString> phyModesText(const WiphyModes& modes);

// Asks the kernel over a generic-netlink socket (no privilege needed) for the supported modes of the
// radio with index `wiphy` (or the first one). Never blocks longer than `budget`; absent without
// Wi-Fi, without the wireless stack, or on any error.
std::optional<QString> supportedPhyModes(std::optional<uint32_t> wiphy,
                                         std::chrono::milliseconds budget = std::chrono::milliseconds(500));

}  // namespace linuxsys
