// Fuzz target: the Health-export XML reader fed in chunks whose size the first byte picks, and whole: a
// document is read the same, or refused, whole and in chunks.
#include "listening/Cancellation.h"
#include "listening/ListeningXML.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

std::optional<std::vector<listening::ListeningSample>> readInChunks(const uint8_t* data, size_t size, size_t chunk)
{
    listening::ListeningXML::Limits limits;
    limits.maxUnconsumed = 1 << 16;
    limits.maxSamples = 1000;
    limits.maxKeptMemory = 1 << 16;
    limits.maxAttributes = 16;
    limits.maxNameText = 256;
    limits.maxNameMemory = 1024;
    try {
        listening::ListeningXML reader(limits, {});
        for (size_t i = 0; i < size; i += chunk)
            reader.feed(reinterpret_cast<const char*>(data) + i, std::min(chunk, size - i));
        return reader.finish();
    } catch (listening::ListeningImportError) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64 * 97;
    ++data;
    --size;
    const auto chunked = readInChunks(data, size, chunk);
    if (chunked) {
        for (const auto& s : *chunked) {
            if (!(s.end > s.start) || (s.decibels && (*s.decibels < -30 || *s.decibels > 180)))
                __builtin_trap();
        }
    }
    // Below the bound on what the parser may hold back, how the input is sliced changes nothing.
    if (size < (1 << 16)) {
        const auto whole = readInChunks(data, size, size + 1);
        if (whole.has_value() != chunked.has_value() || (whole && *chunked != *whole))
            __builtin_trap();
    }
    return 0;
}
