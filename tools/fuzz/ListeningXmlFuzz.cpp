// Fuzz target: the Health-export XML reader fed in pieces whose size the first byte picks.
#include "listening/Cancellation.h"
#include "listening/ListeningXML.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64 * 97;
    ++data;
    --size;
    listening::ListeningXML::Limits limits;
    limits.maxUnconsumed = 1 << 16;
    limits.maxSamples = 1000;
    limits.maxKeptMemory = 1 << 16;
    try {
        listening::ListeningXML reader(limits, {});
        for (size_t i = 0; i < size; i += chunk)
            reader.feed(reinterpret_cast<const char*>(data) + i, std::min(chunk, size - i));
        const auto samples = reader.finish();
        for (const auto& s : samples) {
            if (!(s.end > s.start) || (s.decibels && (*s.decibels < -30 || *s.decibels > 180)))
                __builtin_trap();
        }
    } catch (listening::ListeningImportError) {
    }
    return 0;
}
