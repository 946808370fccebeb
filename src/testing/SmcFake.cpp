#include "testing/SmcFake.h"

#include <algorithm>
#include <cstring>

namespace smc {
namespace {

// A connection hands every command to the shared fake, so tests can change it while it is open.
class FakeConnection : public Backend {
public:
    explicit FakeConnection(std::shared_ptr<FakeBackend> fake) : fake_(std::move(fake)) {}
    std::optional<KeyInfo> keyInfo(uint32_t key) override { return fake_->keyInfo(key); }
    bool readBytes(uint32_t key, uint32_t dataSize, std::array<uint8_t, 32>& bytes) override
    {
        return fake_->readBytes(key, dataSize, bytes);
    }
    std::optional<uint32_t> keyAtIndex(uint32_t index) override { return fake_->keyAtIndex(index); }

private:
    std::shared_ptr<FakeBackend> fake_;
};

}  // namespace

void FakeBackend::set(std::string_view name, std::string_view type, std::vector<uint8_t> bytes)
{
    const uint32_t packed = packKey(name);
    auto it = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == packed; });
    if (it == keys.end()) it = keys.insert(keys.end(), Key{packed, 0, {}, false});
    it->type = packKey(type);
    it->bytes = std::move(bytes);
}

void FakeBackend::setFloat(std::string_view name, float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    set(name, "flt ", std::move(bytes));
}

void FakeBackend::remove(std::string_view name)
{
    const uint32_t packed = packKey(name);
    std::erase_if(keys, [&](const Key& k) { return k.name == packed; });
}

void FakeBackend::failRead(std::string_view name)
{
    const uint32_t packed = packKey(name);
    for (auto& k : keys)
        if (k.name == packed) k.readFails = true;
}

const FakeBackend::Key* FakeBackend::find(uint32_t key) const
{
    auto it = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == key; });
    return it == keys.end() ? nullptr : &*it;
}

std::optional<FakeBackend::Key> FakeBackend::implicitKeyCount(uint32_t key) const
{
    if (key != packKey("#KEY")) return std::nullopt;
    const auto n = uint32_t(keys.size());
    return Key{key, packKey("ui32"), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}, false};
}

std::optional<KeyInfo> FakeBackend::keyInfo(uint32_t key)
{
    const Key* k = find(key);
    auto count = k ? std::nullopt : implicitKeyCount(key);
    if (count) k = &*count;
    if (!k) return std::nullopt;
    return KeyInfo{uint32_t(k->bytes.size()), k->type, 0};
}

bool FakeBackend::readBytes(uint32_t key, uint32_t dataSize, std::array<uint8_t, 32>& bytes)
{
    const Key* k = find(key);
    auto count = k ? std::nullopt : implicitKeyCount(key);
    if (count) k = &*count;
    if (!k || k->readFails) return false;
    const size_t n = std::min({k->bytes.size(), size_t(dataSize), bytes.size()});
    std::copy_n(k->bytes.begin(), n, bytes.begin());
    return true;
}

std::optional<uint32_t> FakeBackend::keyAtIndex(uint32_t index)
{
    if (index >= keys.size()) return std::nullopt;
    return keys[index].name;
}

Opener FakeBackend::opener(std::shared_ptr<FakeBackend> fake)
{
    return [fake]() -> std::unique_ptr<Backend> {
        ++fake->opens;
        return std::make_unique<FakeConnection>(fake);
    };
}

}  // namespace smc
