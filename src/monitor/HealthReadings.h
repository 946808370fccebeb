#pragma once

#include "health/HealthInput.h"
#include "monitor/History.h"
#include "readings/DiskHealth.h"
#include "readings/MacDeviceInfo.h"
#include "readings/MacSensors.h"
#include "readings/MemoryReading.h"
#include "readings/PowerReading.h"
#include "readings/StorageReading.h"

#include <optional>

// The monitor's readings that the health check looks at.
struct HealthReadings {
    const MacDeviceInfo& device;
    const History& cpuHistory;
    const std::optional<MemoryReading>& memory;
    const MacPressureReading& pressure;
    const std::optional<StorageReading>& storage;
    int thermalState = 0;
    const std::optional<MacBatteryReading>& battery;
    const std::optional<SensorReading>& sensors;
    const std::optional<DiskHealth>& diskHealth;
};

HealthInput makeHealthInput(const HealthReadings& readings);
