/*
 * Keeps one process-wide controller connection, made on demand by a replaceable opener, and routes
 * key reads through its backend with keys packed into 32-bit values. smcOpen must succeed before
 * any read works; while no connection is open, reads fail with -1 and the key count is 0.
 */
#include "readings/smc/Smc.h"

#include <algorithm>

namespace smc {
namespace {

// Function-local statics are created on first use, so the connection and the opener exist whenever
// any call first reaches them.
std::unique_ptr<Backend>& connection()
{
    static std::unique_ptr<Backend> open;
    return open;
}

Opener& opener()
{
    static Opener current;
    return current;
}

}  // namespace

uint32_t packKey(std::string_view text)
{
    uint32_t key = 0;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t c = i < text.size() ? uint8_t(text[i]) : 0;
        // Example: "TB" packs to 0x54420000, with each missing character adding a zero byte at the
        // low end.
        key = (key << 8) | c;
    }
    return key;
}

std::array<char, 5> unpackKey(uint32_t key)
{
    return {char(key >> 24), char(key >> 16), char(key >> 8), char(key), '\0'};
}

void setOpener(Opener next) { opener() = std::move(next); }

}  // namespace smc

int smcOpen()
{
    auto& conn = smc::connection();
    if (conn) return 0;
    // An empty opener yields no backend, so the open fails without calling anything.
    conn = smc::opener() ? smc::opener()() : nullptr;
    return conn ? 0 : -1;
}

void smcClose() { smc::connection().reset(); }

int smcReadKey(std::string_view key, std::array<char, 5>& typeOut, std::array<uint8_t, 32>& dataOut,
               uint32_t& lengthOut)
{
    auto& conn = smc::connection();
    if (!conn) return -1;
    const uint32_t packed = smc::packKey(key);
    auto info = conn->keyInfo(packed);
    if (!info) return -1;
    const uint32_t n = info->dataSize;
    typeOut = smc::unpackKey(info->dataType);
    // The backend fills a local zeroed buffer, so dataOut stays untouched when the read fails.
    std::array<uint8_t, 32> bytes{};
    if (!conn->readBytes(packed, n, bytes)) return -1;
    // A reported size above 32 is clamped, so at most 32 bytes are copied and lengthOut never
    // exceeds the buffer.
    const uint32_t count = std::min<uint32_t>(n, 32);
    std::copy_n(bytes.begin(), count, dataOut.begin());
    lengthOut = count;
    return 0;
}

uint32_t smcKeyCount()
{
    std::array<char, 5> type{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    if (smcReadKey("#KEY", type, data, length) != 0 || length < 4) return 0;
    // The count is the first four value bytes, most significant first; e.g. bytes 00 00 01 2C give
    // 300.
    return uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | uint32_t(data[3]);
}

int smcKeyAtIndex(uint32_t index, std::array<char, 5>& keyOut)
{
    auto& conn = smc::connection();
    if (!conn) return -1;
    auto key = conn->keyAtIndex(index);
    if (!key) return -1;
    keyOut = smc::unpackKey(*key);
    return 0;
}
