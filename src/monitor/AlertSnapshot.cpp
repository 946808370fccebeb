#include "monitor/AlertSnapshot.h"

namespace {

bool fresh(const std::optional<Date>& sampleTime, Date now)
{
    if (!sampleTime) return false;
    double age = now - *sampleTime;
    return age >= 0 && age <= 5;
}

// The alerts name a group by its name and figures; its member list (a thousand processes on a busy
// desktop) would only be copied along every second.
ProcessUsage withoutMembers(const ProcessUsage& p)
{
    return ProcessUsage{p.id, p.name, p.cpu, p.memory, p.processCount, p.appPath, {}};
}

}  // namespace

AlertSnapshot makeAlertSnapshot(const AlertReadings& r, Date now, int32_t ownPid)
{
    AlertSnapshot s;
    s.cpu = r.cpu;
    if (r.memory)
        s.memoryUsedFraction = r.memory->total == 0 ? 0.0 : double(r.memory->used) / double(r.memory->total);
    s.memoryPressureLevel = r.pressure.level();
    if (r.storage) s.storageFreeFraction = storageFreeFraction(*r.storage);
    s.thermalLevel = thermalLevel(r.thermalState);
    if (fresh(r.sensorSampleTime, now) && r.sensors && r.sensors->cpu) s.cpuTemperature = r.sensors->cpu->maximum;
    if (fresh(r.processSampleTime, now)) {
        for (const ProcessUsage& p : r.topByCPU)
            if (p.cpu > 0 && !isOwnProcess(p, ownPid)) { s.topCPU = withoutMembers(p); break; }
        for (const ProcessUsage& p : r.topByMemory)
            if (p.memory > 0 && !isOwnProcess(p, ownPid)) { s.topMemory = withoutMembers(p); break; }
    }
    return s;
}
