#pragma once

#include "monitor/Executors.h"
#include "platform/Clock.h"
#include "platform/Contained.h"
#include "platform/NetworkPathMonitor.h"
#include "readings/AccessoryBattery.h"
#include "readings/CPUSampler.h"
#include "readings/DiskHealth.h"
#include "readings/DiskIOSampler.h"
#include "readings/GPUReading.h"
#include "readings/MacComponentInfo.h"
#include "readings/MacDeviceInfo.h"
#include "readings/MacDiskInfo.h"
#include "readings/MacSensors.h"
#include "readings/MemoryReading.h"
#include "readings/NetworkSampler.h"
#include "readings/PowerReading.h"
#include "readings/ProcessSampler.h"
#include "readings/StorageReading.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MacMonitor;

// What a reader gives away from the UI thread: its reading, or the empty value when it is left empty
// or what it reads throws.
template <typename Reader>
auto readingOf(const Reader& reader) -> decltype(reader())
{
    using Reading = decltype(reader());
    return platform::resultOrFailure([&] { return reader ? reader() : Reading{}; }, [] { return Reading{}; });
}

// The reads that run on the monitor's serial worker.
struct DirectReaders {
    // Called on the worker at the first sensor request; the reader it returns is kept for the run.
    std::function<std::function<std::optional<SensorReading>()>()> makeSensorReader;
    // One ranking of the process sampler (which keeps its previous counters in what it captures).
    std::function<std::optional<ProcessRanking>()> rankProcesses;
    std::function<std::optional<DiskHealth>()> diskHealth;
};

// Every reading the monitor takes, as functions; a sampler is a function that keeps its previous
// counters in what it captures. A reader left empty gives no reading (or the record's empty value
// where the reading is not optional), so readers can be wired one by one.
struct MonitorReaders {
    // Once, at creation.
    std::function<GPUInfo()> gpuInfo;
    std::function<MacDiskInfo()> diskInfo;
    std::function<MacDeviceInfo()> device;

    // On the UI thread, at the tick's cadences; each must answer at once.
    std::function<std::optional<CPUReading>()> cpu;
    std::function<std::optional<MemoryReading>()> memory;
    std::function<double()> ownCPU;
    std::function<std::optional<NetworkReading>()> network;
    std::function<std::optional<GPUReading>()> gpu;
    std::function<std::optional<DiskIOReading>()> diskIO;
    std::function<MacPressureReading()> pressure;  // also at creation
    std::function<int()> thermalState;             // also at creation
    std::function<bool()> lowPowerMode;            // also at creation
    // These two on the utility pool, at the tick's cadences (a supply's attribute can wait on its device).
    std::function<std::optional<MacPowerReading>()> power;
    std::function<std::optional<MacBatteryReading>()> battery;
    std::function<std::optional<StorageReading>()> storage;

    // On the serial worker.
    DirectReaders direct;

    // On the utility pool.
    std::function<std::vector<AccessoryBattery>()> accessories;
    std::function<MacComponentInfo()> components;
};

class MacAlerts;
class HistoryStore;

// What the monitor hands its readings to, on the UI thread: the alert engine and the history store it
// owns, made by the two factories (the monitor makes neither itself: without a factory it has none and
// skips its steps). A step given here replaces the engine's or the store's.
struct MonitorConsumers {
    std::function<std::unique_ptr<MacAlerts>(const platform::Clock&)> makeAlerts;
    std::function<std::unique_ptr<HistoryStore>(const platform::Clock&)> makeHistory;
    // After every reading of the tick: the alert engine's evaluation, given this tick's CPU total.
    std::function<void(MacMonitor&, std::optional<double> cpuTotal)> evaluateAlerts;
    // Then the per-minute history feed.
    std::function<void(MacMonitor&)> recordHistory;
    // After every accessory refresh, changed or not.
    std::function<void(MacMonitor&, const std::vector<AccessoryBattery>&)> checkAccessories;
};

// Everything a monitor is made from. Executors left empty are made by the monitor (a serial worker
// thread and a private pool).
struct MonitorEnvironment {
    const platform::Clock* clock = &platform::Clock::system();
    std::shared_ptr<Executor> worker;
    std::shared_ptr<Executor> utility;
    MonitorReaders readers;
    std::unique_ptr<platform::NetworkPathMonitor> pathMonitor;
    MonitorConsumers consumers;
};
