// The one-second tick and the background reads of MacMonitor.

#include "monitor/MacMonitor.h"

#include <utility>

void MacMonitor::append(History& series, double value, quint64 field)
{
    series.append(value, clock_->now());
    announce(field);
}

void MacMonitor::announce(quint64 fields)
{
    if (inTick_) {
        tickFields_ |= fields;
        return;
    }
    emit changed(fields);
}

// The next pass starts one second after this one ends, so the period is a second plus the tick.
void MacMonitor::samplingLoop()
{
    tick();
    loopTimer_.start(1000);
}

void MacMonitor::tick()
{
    // Views and the tray label hear of the whole tick at once, not of each reading half-way through.
    if (inTick_) return;
    inTick_ = true;
    tickFields_ = 0;
    runTick();
    inTick_ = false;
    if (const quint64 fields = std::exchange(tickFields_, 0)) emit changed(fields);
}

void MacMonitor::runTick()
{
    const long long t = tickCount_;

    // CPU: keeps its last value when the sampler gives nothing (always so on the first tick).
    const std::optional<CPUReading> r = readers_.cpu ? readers_.cpu() : std::nullopt;
    if (r) {
        write(cpu_, r, Field::cpu);
        append(cpuHistory_, r->total, Field::cpuHistory);
    }

    // Memory: keeps its last value.
    if (std::optional<MemoryReading> m = readers_.memory ? readers_.memory() : std::nullopt) {
        const double used = m->total == 0 ? 0.0 : double(m->used) / double(m->total);
        write(memory_, m, Field::memory);
        append(memoryHistory_, used, Field::memoryHistory);
    }

    // Own CPU.
    if (t % 3 == 0) updateIfChanged(ownCPU_, std::optional<double>(readers_.ownCPU ? readers_.ownCPU() : 0.0), Field::ownCPU);

    // Network: keeps its last value.
    if (std::optional<NetworkReading> n = readers_.network ? readers_.network() : std::nullopt) {
        write(network_, n, Field::network);
        append(downHistory_, n->wifiDown + n->cellularDown, Field::downHistory);
        append(upHistory_, n->wifiUp + n->cellularUp, Field::upHistory);
    }

    // GPU: a failed read makes it absent.
    const std::optional<GPUReading> g = readers_.gpu ? readers_.gpu() : std::nullopt;
    updateIfChanged(gpu_, g, Field::gpu);
    if (g) append(gpuHistory_, g->utilization, Field::gpuHistory);

    // Disk throughput: a failed read makes it absent.
    const std::optional<DiskIOReading> d = readers_.diskIO ? readers_.diskIO() : std::nullopt;
    updateIfChanged(diskIO_, d, Field::diskIO);
    if (d) {
        append(diskReadHistory_, d->readRate, Field::diskReadHistory);
        append(diskWriteHistory_, d->writeRate, Field::diskWriteHistory);
    }

    // Memory pressure, thermal state, low-power mode.
    updateIfChanged(pressure_, readers_.pressure ? readers_.pressure() : MacPressureReading{}, Field::pressure);
    updateIfChanged(thermalState_, readers_.thermalState ? readers_.thermalState() : 0, Field::thermalState);
    updateIfChanged(isLowPowerMode_, readers_.lowPowerMode ? readers_.lowPowerMode() : false, Field::isLowPowerMode);

    // Sensors and processes on the worker.
    if (t % 3 == 0) refreshSensors();
    if (t % 3 == 1) refreshProcesses();

    // Power on even ticks, on the pool: a supply's attribute can wait on its device.
    if (t % 2 == 0) refreshPower();

    // Accessories on the pool.
    if (t % 120 == 5) refreshAccessories();

    // Battery on the pool, then storage: failed reads make them absent.
    if (t % 10 == 0) {
        refreshBattery();
        updateIfChanged(storage_, readers_.storage ? readers_.storage() : std::nullopt, Field::storage);
    }

    // SSD health on the worker.
    if (t % 600 == 0) refreshDiskHealth();

    // Then the alert engine, the minute history and the count.
    evaluateAlerts(r ? std::optional<double>(r->total) : std::nullopt);
    recordHistory();
    updateIfChanged(tickCount_, t + 1, Field::tickCount);
}

// Each background read runs at most once at a time: its flag is set while it is out, a turn that
// finds it set is skipped (never queued), and the result clears it on the UI thread before it is
// stored. A result that finds the monitor gone is dropped by the inbox.

void MacMonitor::refreshSensors()
{
    if (readingSensors_) return;
    updateIfChanged(readingSensors_, true, Field::readingSensors);
    directSampler_->readSensors([inbox = inbox_, this](std::optional<SensorReading> result) {
        inbox->post([this, result = std::move(result)] { applySensors(result); });
    });
}

void MacMonitor::applySensors(std::optional<SensorReading> result)
{
    updateIfChanged(readingSensors_, false, Field::readingSensors);
    const bool present = result.has_value();
    const bool hasCpuGroup = present && result->cpu.has_value();
    const double cpuAverage = hasCpuGroup ? result->cpu->average : 0.0;
    write(sensors_, std::move(result), Field::sensors);
    updateIfChanged(sensorSampleTime_, present ? std::optional<Date>(clock_->now()) : std::nullopt, Field::sensorSampleTime);
    if (hasCpuGroup) append(cpuTemperatureHistory_, cpuAverage, Field::cpuTemperatureHistory);
}

void MacMonitor::refreshProcesses()
{
    if (readingProcesses_) return;
    updateIfChanged(readingProcesses_, true, Field::readingProcesses);
    directSampler_->rankProcesses([inbox = inbox_, this](std::optional<ProcessRanking> result) {
        inbox->post([this, result = std::move(result)] { applyProcesses(result); });
    });
}

void MacMonitor::applyProcesses(std::optional<ProcessRanking> result)
{
    updateIfChanged(readingProcesses_, false, Field::readingProcesses);
    if (!result) return;  // the lists and their time stay as they were
    write(topByCPU_, std::move(result->topByCPU), Field::topByCPU);
    write(topByMemory_, std::move(result->topByMemory), Field::topByMemory);
    updateIfChanged(processReadableRatio_, result->readableRatio, Field::processReadableRatio);
    updateIfChanged(processSampleTime_, std::optional<Date>(clock_->now()), Field::processSampleTime);
}

template <typename Result>
void MacMonitor::readOnPool(const std::function<Result()>& reader, void (MacMonitor::*apply)(Result))
{
    utility_->post([reader, inbox = inbox_, this, apply] {
        Result result = readingOf(reader);
        inbox->post([this, apply, result = std::move(result)]() mutable { (this->*apply)(std::move(result)); });
    });
}

// Power and battery reads keep private flags: no view waits on them.
void MacMonitor::refreshPower()
{
    if (readingPower_) return;
    readingPower_ = true;
    readOnPool(readers_.power, &MacMonitor::applyPower);
}

void MacMonitor::applyPower(std::optional<MacPowerReading> result)
{
    readingPower_ = false;
    const bool hasLoad = result && result->systemLoad;
    const double load = hasLoad ? *result->systemLoad : 0.0;
    updateIfChanged(power_, std::move(result), Field::power);
    if (hasLoad) append(powerHistory_, load, Field::powerHistory);
}

void MacMonitor::refreshBattery()
{
    if (readingBattery_) return;
    readingBattery_ = true;
    readOnPool(readers_.battery, &MacMonitor::applyBattery);
}

void MacMonitor::applyBattery(std::optional<MacBatteryReading> result)
{
    readingBattery_ = false;
    updateIfChanged(battery_, std::move(result), Field::battery);
}

void MacMonitor::refreshAccessories()
{
    if (readingAccessories_) return;
    updateIfChanged(readingAccessories_, true, Field::readingAccessories);
    readOnPool(readers_.accessories, &MacMonitor::applyAccessories);
}

void MacMonitor::applyAccessories(std::vector<AccessoryBattery> list)
{
    updateIfChanged(readingAccessories_, false, Field::readingAccessories);
    updateIfChanged(accessories_, list, Field::accessories);
    if (consumers_.checkAccessories)
        consumers_.checkAccessories(*this, list);
    else if (alerts_)
        alerts_->checkAccessories(list);
}

void MacMonitor::refreshDiskHealth()
{
    if (readingDiskHealth_) return;
    updateIfChanged(readingDiskHealth_, true, Field::readingDiskHealth);
    directSampler_->readDiskHealth([inbox = inbox_, this](std::optional<DiskHealth> result) {
        inbox->post([this, result = std::move(result)] { applyDiskHealth(result); });
    });
}

void MacMonitor::applyDiskHealth(std::optional<DiskHealth> result)
{
    updateIfChanged(readingDiskHealth_, false, Field::readingDiskHealth);
    write(diskHealth_, std::move(result), Field::diskHealth);
}
