#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// A small layer over the system management controller: one process-wide connection, the data type
// and value of a key, the number of keys and the key at an index. It knows nothing of what the keys
// mean. On Linux the controller is stood in for by a backend chosen when the connection opens.
// All calls must come from one thread at a time (the sensor worker); there is no lock.

namespace smc {

// Keys and data types are four characters packed with the first one in the most significant byte.
// Reads at most four bytes of `text`; a shorter name is padded with NUL bytes.
uint32_t packKey(std::string_view text);
// The four characters of a packed key followed by a NUL.
std::array<char, 5> unpackKey(uint32_t key);

struct KeyInfo {
    uint32_t dataSize = 0;
    uint32_t dataType = 0;
    uint8_t dataAttributes = 0;
};

// The controller's three commands. Each answers nothing (or false) when the controller refuses it.
class Backend {
public:
    virtual ~Backend() = default;
    // Length and type of a key's value.
    virtual std::optional<KeyInfo> keyInfo(uint32_t key) = 0;
    // The value's bytes, at most 32 of them, written into a zeroed buffer.
    virtual bool readBytes(uint32_t key, uint32_t dataSize, std::array<uint8_t, 32>& bytes) = 0;
    // The key at an index of the controller's key table.
    virtual std::optional<uint32_t> keyAtIndex(uint32_t index) = 0;
};

// Makes the backend of a new connection; nothing when the machine has no controller.
using Opener = std::function<std::unique_ptr<Backend>()>;

// What the next smcOpen opens (an open connection is kept). By default nothing: no controller.
void setOpener(Opener opener);

}  // namespace smc

// 0 when the connection is open (also when it already was), −1 when there is no controller.
int smcOpen();
// Closes the connection; nothing when it is closed.
void smcClose();
// The key's data type (four characters and a NUL) and up to 32 value bytes. 0, or −1 when the
// controller refused; the type is already written when only the value read failed.
int smcReadKey(std::string_view key, std::array<char, 5>& typeOut, std::array<uint8_t, 32>& dataOut,
               uint32_t& lengthOut);
// The number of keys ("#KEY"), 0 on any failure.
uint32_t smcKeyCount();
// The key at an index (four characters and a NUL). 0, or −1 on failure.
int smcKeyAtIndex(uint32_t index, std::array<char, 5>& keyOut);
