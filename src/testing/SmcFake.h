#pragma once

#include "readings/smc/Smc.h"

#include <memory>
#include <string_view>
#include <vector>

namespace smc {

// A controller for tests: a table of keys with their type and value bytes, in table order. Tests keep
// the shared object and change values between reads.
class FakeBackend : public Backend {
public:
    struct Key {
        uint32_t name = 0;
        uint32_t type = 0;
        std::vector<uint8_t> bytes;  // the key's length is their count, even beyond 32
        bool readFails = false;      // type known, value read refused
    };

    // Adds a key at the end of the table, or replaces the type and value of a known one in place.
    void set(std::string_view name, std::string_view type, std::vector<uint8_t> bytes);
    // A "flt " value in host byte order.
    void setFloat(std::string_view name, float value);
    void remove(std::string_view name);
    void failRead(std::string_view name);

    // A table without a "#KEY" entry answers it with the number of its keys.
    std::vector<Key> keys;
    // Connections opened through opener().
    int opens = 0;

    std::optional<KeyInfo> keyInfo(uint32_t key) override;
    bool readBytes(uint32_t key, uint32_t dataSize, std::array<uint8_t, 32>& bytes) override;
    std::optional<uint32_t> keyAtIndex(uint32_t index) override;

    // What smcOpen should open: a connection to this fake.
    static Opener opener(std::shared_ptr<FakeBackend> fake);

private:
    const Key* find(uint32_t key) const;
    std::optional<Key> implicitKeyCount(uint32_t key) const;
};

}  // namespace smc
