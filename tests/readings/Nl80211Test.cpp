/*
 * Builds netlink messages byte by byte to test three things: turning an nl80211 wiphy dump into an
 * "802.11 …" modes text, looking up a generic netlink family id, and a live query. Attributes are
 * a 4-byte length-and-type header, the payload, then zero padding to 4 bytes; nested ones carry
 * NLA_F_NESTED. Messages start with nlmsghdr and genlmsghdr. The parameterised cases cover radios
 * split over several messages, picking a radio by index, other families, bytes after NLMSG_DONE,
 * absent bands and empty input; separate tests cut dumps short and give lengths that lie.
 */
#include "readings/linux/Nl80211.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

namespace {

using Bytes = std::vector<uint8_t>;
// The family id the dump parser is told to accept; messages of any other type are skipped.
constexpr uint16_t kFamily = 0x1f;

// Hand-made netlink pieces, laid out as the kernel sends them.
void pad(Bytes& b) { b.resize((b.size() + 3) & ~size_t(3)); }

// Copies with memcpy: GCC 12 at -O3 misreads vector::insert of short vectors.
void append(Bytes& to, const Bytes& from)
{
    // memcpy is not handed the data pointer of an empty vector, which may be null.
    if (from.empty()) return;
    const size_t at = to.size();
    to.resize(at + from.size());
    std::memcpy(to.data() + at, from.data(), from.size());
}

// The length counts the header and payload but not the padding, so a u32 attribute says 8 and one
// with a 5-byte name says 9, then is padded to 12.
Bytes attr(uint16_t type, const Bytes& payload, bool nested = false)
{
    Bytes b(4);
    const uint16_t len = uint16_t(4 + payload.size());
    const uint16_t t = uint16_t(type | (nested ? NLA_F_NESTED : 0));
    std::memcpy(b.data(), &len, 2);
    std::memcpy(b.data() + 2, &t, 2);
    append(b, payload);
    pad(b);
    return b;
}

Bytes nest(uint16_t type, std::initializer_list<Bytes> children)
{
    Bytes payload;
    for (const Bytes& c : children) append(payload, c);
    return attr(type, payload, true);
}

Bytes u32(uint16_t type, uint32_t v)
{
    Bytes p(4);
    std::memcpy(p.data(), &v, 4);
    return attr(type, p);
}

Bytes blob(uint16_t type, size_t size) { return attr(type, Bytes(size, 0x5a)); }

// The command is the first genlmsghdr byte; version and reserved stay zero. The header is copied
// in last, once the total length is known.
Bytes message(uint16_t type, uint8_t cmd, std::initializer_list<Bytes> attrs, uint32_t seq = 2)
{
    Bytes b(sizeof(nlmsghdr) + sizeof(genlmsghdr));
    b[sizeof(nlmsghdr)] = cmd;
    for (const Bytes& a : attrs) append(b, a);
    nlmsghdr h{};
    h.nlmsg_len = uint32_t(b.size());
    h.nlmsg_type = type;
    h.nlmsg_flags = NLM_F_MULTI;
    h.nlmsg_seq = seq;
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

// NLMSG_DONE carries a 4-byte status, here zero.
Bytes done()
{
    Bytes b(sizeof(nlmsghdr) + 4);
    nlmsghdr h{};
    h.nlmsg_len = uint32_t(b.size());
    h.nlmsg_type = NLMSG_DONE;
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts) append(b, p);
    return b;
}

Bytes wiphy(uint32_t index, std::initializer_list<Bytes> bands)
{
    // Starts as an empty nest, then takes the ready-made bands and has its length rewritten to
    // cover them.
    Bytes bandsAttr = nest(NL80211_ATTR_WIPHY_BANDS, {});
    for (const Bytes& band : bands) append(bandsAttr, band);
    const uint16_t len = uint16_t(bandsAttr.size());
    std::memcpy(bandsAttr.data(), &len, 2);
    return message(kFamily, NL80211_CMD_NEW_WIPHY, {u32(NL80211_ATTR_WIPHY, index), bandsAttr});
}

Bytes iftypes(std::initializer_list<uint16_t> types)
{
    Bytes payload;
    for (uint16_t t : types) {
        // Each interface type is a flag attribute with no payload, so 4 bytes long.
        Bytes flag = attr(t, {});
        append(payload, flag);
    }
    return attr(NL80211_BAND_IFTYPE_ATTR_IFTYPES, payload, true);
}

// One band: its frequencies, HT and VHT capabilities, and per-interface-type HE/EHT data.
Bytes band(uint16_t id, bool ht, bool vht, bool he = false, bool eht = false, uint16_t iftype = NL80211_IFTYPE_STATION)
{
    // Every band lists one frequency, 2412, in entry 0 of its frequency nest.
    Bytes b = nest(id, {nest(NL80211_BAND_ATTR_FREQS, {nest(0, {u32(NL80211_FREQUENCY_ATTR_FREQ, 2412)})})});
    // Appends to the band and rewrites its 2-byte length, which sits first in the header, so the
    // band covers what was added.
    auto add = [&](const Bytes& a) {
        append(b, a);
        const uint16_t len = uint16_t(b.size());
        std::memcpy(b.data(), &len, 2);
    };
    if (ht) add(attr(NL80211_BAND_ATTR_HT_CAPA, Bytes{0x6f, 0x01}));
    if (vht) add(u32(NL80211_BAND_ATTR_VHT_CAPA, 0x339071b2));
    if (he) {
        // One interface-type entry holds the type list and the HE MAC and PHY capability blobs;
        // the EHT PHY blob is added with the same length fix.
        Bytes entry = nest(1, {iftypes({iftype}), blob(NL80211_BAND_IFTYPE_ATTR_HE_CAP_MAC, 6), blob(NL80211_BAND_IFTYPE_ATTR_HE_CAP_PHY, 11)});
        if (eht) {
            Bytes e = blob(NL80211_BAND_IFTYPE_ATTR_EHT_CAP_PHY, 9);
            append(entry, e);
            const uint16_t len = uint16_t(entry.size());
            std::memcpy(entry.data(), &len, 2);
        }
        add(nest(NL80211_BAND_ATTR_IFTYPE_DATA, {entry}));
    }
    return b;
}

std::optional<QString> modes(const Bytes& dump, std::optional<uint32_t> index = std::nullopt)
{
    auto m = linuxsys::parseWiphyDump(dump, kFamily, index);
    // A dump that does not parse gives no text.
    return m ? linuxsys::phyModesText(*m) : std::nullopt;
}

struct DumpCase {
    const char* name;
    Bytes dump;
    std::optional<uint32_t> index;
    std::optional<QString> expected;
};

class WiphyDump : public testing::TestWithParam<DumpCase> {};

TEST_P(WiphyDump, GivesTheRadiosModes)
{
    EXPECT_EQ(modes(GetParam().dump, GetParam().index), GetParam().expected);
}

// The kernel's split dump sends a radio's header, then one band per message.
const Bytes kIntelAx211 = concat({message(kFamily, NL80211_CMD_NEW_WIPHY, {u32(NL80211_ATTR_WIPHY, 0), attr(NL80211_ATTR_WIPHY_NAME, Bytes{'p', 'h', 'y', '0', 0})}),
                                  wiphy(0, {band(NL80211_BAND_2GHZ, true, false, true)}),
                                  wiphy(0, {band(NL80211_BAND_5GHZ, true, true, true)}),
                                  wiphy(0, {band(NL80211_BAND_6GHZ, false, false, true)}), done()});

INSTANTIATE_TEST_SUITE_P(
    Cases, WiphyDump,
    testing::Values(
        DumpCase{"AxRadioSplitOverMessages", kIntelAx211, std::nullopt, QStringLiteral("802.11 a/b/g/n/ac/ax")},
        DumpCase{"AcDualBand", concat({wiphy(0, {band(NL80211_BAND_2GHZ, true, false), band(NL80211_BAND_5GHZ, true, true)}), done()}),
                 std::nullopt, QStringLiteral("802.11 a/b/g/n/ac")},
        DumpCase{"OnlyTwoPointFourWithHt", concat({wiphy(3, {band(NL80211_BAND_2GHZ, true, false)})}), std::nullopt,
                 QStringLiteral("802.11 b/g/n")},
        DumpCase{"BeRadio", concat({wiphy(1, {band(NL80211_BAND_5GHZ, true, true, true, true)}), done()}), std::nullopt,
                 QStringLiteral("802.11 a/n/ac/ax/be")},
        // HE offered only to access points says nothing of the client.
        DumpCase{"HeOnlyForAccessPoints", concat({wiphy(0, {band(NL80211_BAND_5GHZ, true, true, true, false, NL80211_IFTYPE_AP)})}),
                 std::nullopt, QStringLiteral("802.11 a/n/ac")},
        DumpCase{"SecondRadioByIndex", concat({wiphy(0, {band(NL80211_BAND_2GHZ, true, false)}), wiphy(1, {band(NL80211_BAND_5GHZ, true, true, true)})}),
                 1u, QStringLiteral("802.11 a/n/ac/ax")},
        DumpCase{"FirstRadioWhenNoneNamed", concat({wiphy(4, {band(NL80211_BAND_2GHZ, true, false)}), wiphy(1, {band(NL80211_BAND_5GHZ, true, true, true)})}),
                 std::nullopt, QStringLiteral("802.11 b/g/n")},
        DumpCase{"UnknownIndex", kIntelAx211, 7u, std::nullopt},
        DumpCase{"AnotherFamilyIsIgnored", concat({message(kFamily + 1, NL80211_CMD_NEW_WIPHY, {u32(NL80211_ATTR_WIPHY, 0), nest(NL80211_ATTR_WIPHY_BANDS, {band(NL80211_BAND_5GHZ, true, true, true)})}),
                                                   wiphy(0, {band(NL80211_BAND_2GHZ, false, false)})}),
                 std::nullopt, QStringLiteral("802.11 b/g")},
        DumpCase{"NothingAfterTheEnd", concat({wiphy(0, {band(NL80211_BAND_2GHZ, true, false)}), done(), wiphy(0, {band(NL80211_BAND_5GHZ, true, true, true, true)})}),
                 std::nullopt, QStringLiteral("802.11 b/g/n")},
        DumpCase{"RadioWithoutBands", concat({message(kFamily, NL80211_CMD_NEW_WIPHY, {u32(NL80211_ATTR_WIPHY, 0)})}), std::nullopt, std::nullopt},
        DumpCase{"Empty", Bytes{}, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

TEST(Nl80211, CutShortOrLyingLengthsStopTheWalkWithoutReadingPastTheEnd)
{
    const Bytes whole = concat({wiphy(0, {band(NL80211_BAND_2GHZ, true, false)}), wiphy(0, {band(NL80211_BAND_5GHZ, true, true, true)})});
    // The exact length where the first message becomes complete.
    const size_t first = wiphy(0, {band(NL80211_BAND_2GHZ, true, false)}).size();
    // Every cut: the first message alone counts once it is whole, never anything of the second.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + ptrdiff_t(cut));
        auto got = modes(part);
        // Until the first message is whole, no radio can be reported.
        if (cut < first) EXPECT_EQ(got, std::nullopt) << cut;
        else EXPECT_EQ(got, QStringLiteral("802.11 b/g/n")) << cut;
    }
    // An attribute claiming more than its message holds ends that message's walk.
    Bytes lying = wiphy(0, {band(NL80211_BAND_5GHZ, true, true, true)});
    // The bands attribute follows both headers and the 8-byte radio index attribute, so this
    // offset is its length field.
    const size_t bandsAt = sizeof(nlmsghdr) + sizeof(genlmsghdr) + 8;
    const uint16_t huge = 0xfff0;
    std::memcpy(lying.data() + bandsAt, &huge, 2);
    // The parse still yields a radio, but with no band, so no modes text.
    EXPECT_EQ(modes(lying), std::nullopt);  // the radio is named but states no band
}

Bytes familyReply(const char* name, uint16_t id, uint16_t type = GENL_ID_CTRL)
{
    Bytes idBytes(2);
    std::memcpy(idBytes.data(), &id, 2);
    // A controller reply with a 16-bit id and a NUL-terminated name, sent with sequence 1.
    return message(type, CTRL_CMD_NEWFAMILY,
                   {attr(CTRL_ATTR_FAMILY_ID, idBytes), attr(CTRL_ATTR_FAMILY_NAME, Bytes(name, name + std::strlen(name) + 1))}, 1);
}

TEST(Nl80211, FamilyLookup)
{
    // The name must match exactly, the reply must come from the controller, and a reserved id is
    // refused.
    EXPECT_EQ(linuxsys::genlFamilyId(familyReply("nl80211", 0x22), "nl80211"), uint16_t(0x22));
    EXPECT_EQ(linuxsys::genlFamilyId(familyReply("nl80211x", 0x22), "nl80211"), std::nullopt);
    EXPECT_EQ(linuxsys::genlFamilyId(familyReply("nl80211", 0x22, 0x30), "nl80211"), std::nullopt);  // not the controller
    EXPECT_EQ(linuxsys::genlFamilyId(familyReply("nl80211", 1), "nl80211"), std::nullopt);           // a reserved id

    // Without the wireless stack the controller answers with an error (ENOENT).
    Bytes error(sizeof(nlmsghdr) + sizeof(nlmsgerr));
    nlmsghdr h{};
    h.nlmsg_len = uint32_t(error.size());
    h.nlmsg_type = NLMSG_ERROR;
    std::memcpy(error.data(), &h, sizeof h);
    const int code = -ENOENT;
    std::memcpy(error.data() + sizeof h, &code, sizeof code);
    // An error before a valid reply ends the lookup with no id.
    EXPECT_EQ(linuxsys::genlFamilyId(concat({error, familyReply("nl80211", 0x22)}), "nl80211"), std::nullopt);
}

TEST(Nl80211, LiveQueryAnswersOrStaysAbsent)
{
    // Machines without Wi-Fi (CI) give no reading; those with it, the profiler's wording.
    auto live = linuxsys::supportedPhyModes(std::nullopt);
    // Only the prefix is checked, since the answer depends on the machine's radio.
    if (live) {
        EXPECT_TRUE(live->startsWith(QStringLiteral("802.11 "))) << live->toStdString();
    }
}

}  // namespace
