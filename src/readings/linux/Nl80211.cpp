/*
 * Asks the kernel's nl80211 generic-netlink family which Wi-Fi standards a radio supports, and
 * words the answer as "802.11 a/b/g/n…". supportedPhyModes opens a nonblocking socket and looks up
 * nl80211's family id through the controller as sequence 1. It then requests a split GET_WIPHY
 * dump as sequence 2, and receive gathers each exchange's messages into one buffer before a shared
 * deadline. Parsing works on plain byte spans: forEachMessage and forEachAttr copy headers out, so
 * unaligned data is fine, and readBands and readIftypeData OR capabilities into one WiphyModes.
 */
#include "readings/linux/Nl80211.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace linuxsys {

namespace {

using Bytes = std::span<const uint8_t>;

// These headers are 16, 4 and 4 bytes long; every offset below is built from them.
constexpr size_t kMessageHeader = sizeof(nlmsghdr);
constexpr size_t kAttrHeader = sizeof(nlattr);
constexpr size_t kGenlHeader = sizeof(genlmsghdr);

// Netlink pads messages and attributes to 4 bytes: 5 becomes 8, and 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// Calls f(header, payload) for each whole message; stops at the first malformed one or when f
// returns false. Headers are copied out, so the bytes need no alignment.
template <typename F>
void forEachMessage(Bytes bytes, F&& f)
{
    size_t offset = 0;
    // offset is kept at most bytes.size() by the clamp below, so this subtraction cannot wrap.
    while (bytes.size() - offset >= kMessageHeader) {
        nlmsghdr h;
        std::memcpy(&h, bytes.data() + offset, sizeof h);
        // A length shorter than a header or reaching past the end ends the walk, so f never sees a
        // cut-off message.
        if (h.nlmsg_len < kMessageHeader || h.nlmsg_len > bytes.size() - offset) return;
        if (!f(h, bytes.subspan(offset + kMessageHeader, h.nlmsg_len - kMessageHeader))) return;
        // The last message may lack its padding; min stops the offset at the end instead of past
        // it.
        offset += std::min(align4(h.nlmsg_len), bytes.size() - offset);
    }
}

// Calls f(type, payload) for each attribute, the nesting and byte-order bits masked off.
template <typename F>
void forEachAttr(Bytes bytes, F&& f)
{
    size_t offset = 0;
    while (bytes.size() - offset >= kAttrHeader) {
        nlattr a;
        std::memcpy(&a, bytes.data() + offset, sizeof a);
        if (a.nla_len < kAttrHeader || a.nla_len > bytes.size() - offset) return;
        // Masking lets callers compare plain type numbers whether or not the kernel set the nested
        // flag.
        f(uint16_t(a.nla_type & NLA_TYPE_MASK), bytes.subspan(offset + kAttrHeader, a.nla_len - kAttrHeader));
        offset += std::min(align4(a.nla_len), bytes.size() - offset);
    }
}

// The attributes of a generic-netlink message with command `cmd`; absent for another command.
std::optional<Bytes> genlAttrs(Bytes payload, uint8_t cmd)
{
    if (payload.size() < kGenlHeader) return std::nullopt;
    genlmsghdr g;
    std::memcpy(&g, payload.data(), sizeof g);
    // Replies carrying another command are skipped by callers instead of being parsed.
    if (g.cmd != cmd) return std::nullopt;
    return payload.subspan(kGenlHeader);
}

template <typename T>
std::optional<T> scalar(Bytes payload)
{
    // A too-short attribute gives nothing instead of a read past its end; memcpy allows an
    // unaligned payload.
    if (payload.size() < sizeof(T)) return std::nullopt;
    T v;
    std::memcpy(&v, payload.data(), sizeof v);
    return v;
}

// An interface-type entry counts when it is for a client (or names no type at all).
void readIftypeData(Bytes entries, WiphyModes& modes)
{
    forEachAttr(entries, [&](uint16_t, Bytes entry) {
        bool he = false, eht = false, iftypesNamed = false, station = false;
        forEachAttr(entry, [&](uint16_t type, Bytes value) {
            switch (type) {
            case NL80211_BAND_IFTYPE_ATTR_IFTYPES:
                iftypesNamed = true;
                forEachAttr(value, [&](uint16_t iftype, Bytes) { station = station || iftype == NL80211_IFTYPE_STATION; });
                break;
            case NL80211_BAND_IFTYPE_ATTR_HE_CAP_PHY: he = true; break;
            case NL80211_BAND_IFTYPE_ATTR_EHT_CAP_PHY: eht = true; break;
            default: break;
            }
        });
        // An entry that lists interface types without a station is skipped; one that lists a
        // station, or no types at all, contributes its HE and EHT flags.
        if (iftypesNamed && !station) return;
        // Flags are only ever ORed in, so several entries and split messages add up and never
        // clear one another.
        modes.he = modes.he || he;
        modes.eht = modes.eht || eht;
    });
}

void readBands(Bytes bands, WiphyModes& modes)
{
    forEachAttr(bands, [&](uint16_t band, Bytes info) {
        // Each band entry's attribute type is its band index.
        if (band == NL80211_BAND_2GHZ) modes.band2GHz = true;
        if (band == NL80211_BAND_5GHZ) modes.band5GHz = true;
        forEachAttr(info, [&](uint16_t type, Bytes value) {
            switch (type) {
            case NL80211_BAND_ATTR_HT_CAPA: modes.ht = true; break;
            case NL80211_BAND_ATTR_VHT_CAPA: modes.vht = true; break;
            case NL80211_BAND_ATTR_IFTYPE_DATA: readIftypeData(value, modes); break;
            default: break;
            }
        });
    });
}

}  // namespace

std::optional<uint16_t> genlFamilyId(Bytes reply, std::string_view name)
{
    std::optional<uint16_t> id;
    forEachMessage(reply, [&](const nlmsghdr& h, Bytes payload) {
        // An error message ends the walk with no id, which is how a missing family shows.
        if (h.nlmsg_type == NLMSG_ERROR || h.nlmsg_type == NLMSG_DONE) return false;
        if (h.nlmsg_type != GENL_ID_CTRL) return true;
        auto attrs = genlAttrs(payload, CTRL_CMD_NEWFAMILY);
        if (!attrs) return true;
        std::optional<uint16_t> found;
        bool named = false;
        forEachAttr(*attrs, [&](uint16_t type, Bytes value) {
            if (type == CTRL_ATTR_FAMILY_ID) found = scalar<uint16_t>(value);
            if (type == CTRL_ATTR_FAMILY_NAME) {
                // The name is cut at its first '\0' before comparing, since the attribute carries
                // a terminator.
                std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
                named = text.substr(0, text.find('\0')) == name;
            }
        });
        // Ids below NLMSG_MIN_TYPE are netlink's own control types, so such a value is not taken
        // as a family.
        if (named && found && *found >= NLMSG_MIN_TYPE) id = found;
        // Once an id is found, returning false stops the walk.
        return !id;
    });
    return id;
}

std::optional<WiphyModes> parseWiphyDump(Bytes bytes, uint16_t family, std::optional<uint32_t> wiphy)
{
    WiphyModes modes;
    bool seen = false;
    forEachMessage(bytes, [&](const nlmsghdr& h, Bytes payload) {
        if (h.nlmsg_type == NLMSG_ERROR || h.nlmsg_type == NLMSG_DONE) return false;
        if (h.nlmsg_type != family) return true;
        auto attrs = genlAttrs(payload, NL80211_CMD_NEW_WIPHY);
        if (!attrs) return true;
        std::optional<uint32_t> index;
        forEachAttr(*attrs, [&](uint16_t type, Bytes value) {
            // Only the first WIPHY attribute of a message counts.
            if (type == NL80211_ATTR_WIPHY && !index) index = scalar<uint32_t>(value);
        });
        if (!index) return true;
        // Without a requested radio, the first index seen becomes the one followed, so later
        // messages for other radios are skipped.
        if (!wiphy) wiphy = index;
        if (*index != *wiphy) return true;
        // seen tells a radio with no band information, which gives empty modes, from no radio at
        // all.
        seen = true;
        forEachAttr(*attrs, [&](uint16_t type, Bytes value) {
            if (type == NL80211_ATTR_WIPHY_BANDS) readBands(value, modes);
        });
        return true;
    });
    if (!seen) return std::nullopt;
    return modes;
}

std::optional<QString> phyModesText(const WiphyModes& m)
{
    QStringList parts;
    // The order is a (5 GHz), b and g (2.4 GHz), then n, ac, ax, be: a radio with both bands, HT
    // and VHT gives "802.11 a/b/g/n/ac".
    if (m.band5GHz) parts << QStringLiteral("a");
    if (m.band2GHz) parts << QStringLiteral("b") << QStringLiteral("g");
    if (m.ht) parts << QStringLiteral("n");
    if (m.vht) parts << QStringLiteral("ac");
    if (m.he) parts << QStringLiteral("ax");
    if (m.eht) parts << QStringLiteral("be");
    if (parts.isEmpty()) return std::nullopt;
    return QStringLiteral("802.11 ") + parts.join(QLatin1Char('/'));
}

namespace {

using Clock = std::chrono::steady_clock;

// A dump of every radio is a few hundred kilobytes at most.
constexpr size_t kReplyLimit = 4u << 20;
// This is the size of the receive buffer; a larger datagram makes receive fail.
constexpr size_t kDatagramLimit = 64u << 10;

class Socket {
public:
    // Nonblocking, so recvmsg returns EAGAIN instead of hanging; all waiting happens in poll,
    // bounded by the deadline. fd_ is negative when creation failed.
    Socket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_GENERIC)) {}
    ~Socket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A request of a few fixed attributes; the buffer is zeroed, so padding is zero.
class Request {
public:
    // Header and genl header take the first 20 bytes; nlmsg_len stays zero until finish.
    Request(uint16_t type, uint16_t flags, uint32_t seq, uint8_t cmd)
    {
        nlmsghdr h{};
        h.nlmsg_type = type;
        h.nlmsg_flags = flags;
        h.nlmsg_seq = seq;
        append(&h, sizeof h);
        genlmsghdr g{};
        g.cmd = cmd;
        g.version = 1;
        append(&g, sizeof g);
    }
    void attr(uint16_t type, const void* data, size_t size)
    {
        nlattr a{};
        // nla_len counts the header and data but not the padding, which comes from aligning
        // length_ afterwards.
        a.nla_len = uint16_t(kAttrHeader + size);
        a.nla_type = type;
        append(&a, sizeof a);
        append(data, size);
        // The buffer is zeroed, so the bytes skipped by aligning are zero; min keeps length_
        // within the 64 bytes.
        length_ = std::min(align4(length_), bytes_.size());
    }
    Bytes finish()
    {
        // The length is written last because it is known only after all attributes. The family
        // lookup is 16 + 4 + 4 + 8 = 32 bytes, "nl80211" with its NUL.
        const uint32_t length = uint32_t(length_);
        std::memcpy(bytes_.data() + offsetof(nlmsghdr, nlmsg_len), &length, sizeof length);
        return Bytes(bytes_.data(), length_);
    }
    bool fits() const { return fits_; }

private:
    void append(const void* data, size_t size)
    {
        if (size == 0) return;
        // An attribute that does not fit marks the request unusable instead of cutting it off, and
        // sendToKernel then refuses to send it.
        if (size > bytes_.size() - length_) {
            fits_ = false;
            return;
        }
        std::memcpy(bytes_.data() + length_, data, size);
        length_ += size;
    }
    std::array<uint8_t, 64> bytes_{};
    size_t length_ = 0;
    bool fits_ = true;
};

bool sendToKernel(int fd, Request& request)
{
    sockaddr_nl kernel{};
    // A zero nl_pid in the destination addresses the kernel.
    kernel.nl_family = AF_NETLINK;
    if (!request.fits()) return false;
    const Bytes message = request.finish();
    ssize_t sent;
    do {
        sent = ::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    // A partial send counts as failure.
    return sent == ssize_t(message.size());
}

// Collects the kernel's messages answering `seq` until the answer is whole: one message, or for a
// dump its end (or an error). False on timeout, on a datagram cut short or past the size limit.
bool receive(int fd, uint32_t seq, bool dump, Clock::time_point deadline, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> buffer(kDatagramLimit);
    for (;;) {
        // The remaining time is recomputed each round, so retries after EINTR, EAGAIN or a skipped
        // datagram never stretch the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;

        sockaddr_nl from{};
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // MSG_TRUNC makes recvmsg report the datagram's full length and flag truncation, so a
        // datagram larger than the buffer is caught below.
        const ssize_t n = ::recvmsg(fd, &msg, MSG_TRUNC);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0 || (msg.msg_flags & MSG_TRUNC) || size_t(n) > buffer.size()) return false;
        if (msg.msg_namelen < sizeof from || from.nl_family != AF_NETLINK || from.nl_pid != 0) continue;  // only the kernel

        bool whole = false;
        bool tooLong = false;
        // Copy each answering message, padded, so the collected bytes walk like one datagram.
        forEachMessage(Bytes(buffer.data(), size_t(n)), [&](const nlmsghdr& h, Bytes payload) {
            // Messages with another sequence number are skipped without ending the wait.
            if (h.nlmsg_seq != seq) return true;
            if (out.size() + align4(h.nlmsg_len) > kReplyLimit) {
                tooLong = true;
                return false;
            }
            // h is forEachMessage's aligned copy of the header, so the header bytes come from it
            // and the payload from the buffer.
            const auto* header = reinterpret_cast<const uint8_t*>(&h);
            out.insert(out.end(), header, header + kMessageHeader);
            out.insert(out.end(), payload.begin(), payload.end());
            // resize pads with zeros to the next 4-byte boundary, so the parsers can step over the
            // collected messages with align4.
            out.resize(align4(out.size()));
            // For a single request the first answering message completes it; for a dump only
            // NLMSG_DONE or an error does.
            whole = whole || h.nlmsg_type == NLMSG_DONE || h.nlmsg_type == NLMSG_ERROR || !dump;
            return true;
        });
        if (tooLong) return false;
        if (whole) return true;
    }
}

}  // namespace

std::optional<QString> supportedPhyModes(std::optional<uint32_t> wiphy, std::chrono::milliseconds budget)
{
    const auto deadline = Clock::now() + budget;
    Socket socket;
    if (socket.fd() < 0) return std::nullopt;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // A zero port in the local address lets the kernel pick this socket's port.
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return std::nullopt;

    Request lookup(GENL_ID_CTRL, NLM_F_REQUEST, 1, CTRL_CMD_GETFAMILY);
    static constexpr char family[] = "nl80211";
    // sizeof includes the terminating NUL, so the name is sent with it.
    lookup.attr(CTRL_ATTR_FAMILY_NAME, family, sizeof family);
    std::vector<uint8_t> reply;
    if (!sendToKernel(socket.fd(), lookup) || !receive(socket.fd(), 1, false, deadline, reply)) return std::nullopt;
    const auto id = genlFamilyId(reply, family);
    if (!id) return std::nullopt;

    Request dump(*id, NLM_F_REQUEST | NLM_F_DUMP, 2, NL80211_CMD_GET_WIPHY);
    // A flag attribute: with size 0 only its header is appended. In a split dump one radio may
    // span several messages, which parseWiphyDump adds up.
    dump.attr(NL80211_ATTR_SPLIT_WIPHY_DUMP, nullptr, 0);
    // Limits the dump to one radio when one is given.
    if (wiphy) dump.attr(NL80211_ATTR_WIPHY, &*wiphy, sizeof *wiphy);
    reply.clear();
    if (!sendToKernel(socket.fd(), dump) || !receive(socket.fd(), 2, true, deadline, reply)) return std::nullopt;
    // The dump's messages carry the family id as their type, so it is passed on to filter them.
    const auto modes = parseWiphyDump(reply, *id, wiphy);
    if (!modes) return std::nullopt;
    return phyModesText(*modes);
}

}  // namespace linuxsys
