#pragma once

#include "platform/SysFs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct nvme_passthru_cmd;  // the kernel's admin command, in <linux/nvme_ioctl.h>

// The fields of an NVMe SMART / Health Information log (log page 02h) that the health reading uses.
// The life counters are 128-bit in the log; only their low 64 bits are kept, unsigned and exact.
struct NVMeSMARTResult {
    int32_t percentageUsed = 0;
    int32_t availableSpare = 0;
    int32_t spareThreshold = 0;
    int32_t criticalWarning = 0;
    int32_t temperature = 0;  // °C; 0 when the drive does not report it
    uint64_t dataUnitsWritten = 0;  // thousands of 512-byte units
    uint64_t dataUnitsRead = 0;
    uint64_t powerOnHours = 0;
    uint64_t powerCycles = 0;
    uint64_t unsafeShutdowns = 0;
    uint64_t mediaErrors = 0;
};

constexpr size_t nvmeSMARTLogSize = 512;

// Fills the result from a log in the drive's little-endian layout.
NVMeSMARTResult parseSMARTLog(const uint8_t (&log)[nvmeSMARTLogSize]);

// Submits one admin command to the controller's character device (a real path) and returns what
// the ioctl returns: 0 on success, a positive NVMe status when the drive refused, -1 when the call
// failed (a normal user may not send it).
using NVMeAdminCommand = std::function<int(const std::string& devicePath, nvme_passthru_cmd& command)>;
int nvmeAdminIoctl(const std::string& devicePath, nvme_passthru_cmd& command);

// Reads the log of the first internal NVMe controller that gives one, the controller of the home
// folder's disk first. 0: read and filled; -1: the controllers could not be listed; -2: none gave a
// log. The result is zeroed first.
int nvmeReadSMART(NVMeSMARTResult* result);
int nvmeReadSMART(NVMeSMARTResult* result, const platform::SysFs& fs, const std::string& homeFolder,
                  const NVMeAdminCommand& submit);
