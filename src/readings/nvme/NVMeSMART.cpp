/*
 * Decodes the drive's 512-byte health log into the result fields, reading the multi-byte counters
 * little-endian and keeping the low 64 bits of each.
 */
#include "readings/nvme/NVMeSMART.h"

namespace {

uint64_t le64(const uint8_t* p)
{
    uint64_t v = 0;
    // Starting from the highest byte and shifting left leaves p[0] as the least significant byte.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

NVMeSMARTResult parseSMARTLog(const uint8_t (&log)[nvmeSMARTLogSize])
{
    NVMeSMARTResult r;
    r.criticalWarning = log[0];
    const int kelvin = log[1] | (log[2] << 8);
    // The log gives Kelvin; 300 becomes 27 °C, while anything under 274, including 0, is kept as
    // 0.
    r.temperature = kelvin >= 274 ? kelvin - 273 : 0;
    r.availableSpare = log[3];
    r.spareThreshold = log[4];
    r.percentageUsed = log[5];
    r.dataUnitsRead = le64(log + 32);
    r.dataUnitsWritten = le64(log + 48);
    r.powerCycles = le64(log + 112);
    r.powerOnHours = le64(log + 128);
    r.unsafeShutdowns = le64(log + 144);
    r.mediaErrors = le64(log + 160);
    return r;
}
