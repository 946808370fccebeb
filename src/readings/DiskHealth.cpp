#include "readings/DiskHealth.h"

#include "readings/MacDiskInfo.h"
#include "readings/nvme/NVMeSMART.h"

namespace {

// Data units are thousands of 512-byte blocks.
constexpr double bytesPerDataUnit = 512000;

std::optional<DiskHealth> healthOf(int status, const NVMeSMARTResult& r)
{
    if (status != 0) return std::nullopt;
    return DiskHealth::fromSMART(r);
}

}  // namespace

DiskHealth DiskHealth::fromSMART(const NVMeSMARTResult& r)
{
    DiskHealth h;
    h.percentageUsed = r.percentageUsed;
    h.availableSpare = r.availableSpare;
    h.availableSpareThreshold = r.spareThreshold;
    h.hasCriticalWarning = r.criticalWarning != 0;
    if (r.temperature > 0) h.temperature = r.temperature;
    h.bytesWritten = double(r.dataUnitsWritten) * bytesPerDataUnit;
    h.bytesRead = double(r.dataUnitsRead) * bytesPerDataUnit;
    h.powerOnHours = r.powerOnHours;
    h.powerCycles = r.powerCycles;
    h.unsafeShutdowns = r.unsafeShutdowns;
    h.mediaErrors = r.mediaErrors;
    return h;
}

std::optional<DiskHealth> DiskHealth::read()
{
    NVMeSMARTResult r;
    int status = nvmeReadSMART(&r);
    return healthOf(status, r);
}

std::optional<DiskHealth> DiskHealth::read(const platform::SysFs& fs, const std::string& homeFolder,
                                           const std::function<int(const std::string&, nvme_passthru_cmd&)>& submit)
{
    NVMeSMARTResult r;
    int status = nvmeReadSMART(&r, fs, homeFolder, submit);
    return healthOf(status, r);
}
