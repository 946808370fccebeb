#pragma once

#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "testing/FakeClock.h"
#include "testing/ManualExecutor.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace monitortest {

// A path monitor that hands its update handler to the test.
struct FakePathMonitor final : platform::NetworkPathMonitor {
    std::function<void(const platform::NetworkPath&)>* handler;
    int* starts;
    FakePathMonitor(std::function<void(const platform::NetworkPath&)>* h, int* s) : handler(h), starts(s) {}
    void start(std::function<void(const platform::NetworkPath&)> onUpdate) override
    {
        ++*starts;
        *handler = std::move(onUpdate);
    }
};

// Scripted readers: each returns the value the test put in, and every call is counted by name. The
// CPU and network samplers give nothing on their first call, as real samplers do.
struct FakeSystem {
    platform::FakeClock clock;
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();

    std::optional<CPUReading> cpu = CPUReading{0.25, 0.15, 0.1, {0.2, 0.3}};
    std::optional<MemoryReading> memory = MemoryReading{1000, 400, 100, 500, 0, 50, 10};
    std::optional<NetworkReading> network = NetworkReading{100, 10, 5, 1, 0, 0};
    std::optional<GPUReading> gpu = GPUReading{0.3, {}, {}, {}};
    std::optional<DiskIOReading> diskIO = DiskIOReading{2048, 1024, 0, 0};
    MacPressureReading pressure{40, 0, 0, {}};
    int thermal = 0;
    bool lowPower = false;
    double ownCPU = 0.05;
    std::optional<MacPowerReading> power = MacPowerReading{12.5, {}, {}, {}, {}};
    std::optional<MacBatteryReading> battery = MacBatteryReading{0.8, false, true, {}, 100, 0.9};
    std::optional<StorageReading> storage = StorageReading{1000, 400, {}};
    std::optional<SensorReading> sensors = SensorReading{TemperatureGroup{50, 60}, {}, {}, {}, {}};
    bool sensorsOpen = true;
    std::optional<std::vector<ProcessUsage>> processes = std::vector<ProcessUsage>{{"a", "", 0.5, 100, 1, {}, {}}};
    std::optional<DiskHealth> diskHealth = DiskHealth{};
    std::vector<AccessoryBattery> accessories;
    MacComponentInfo components;

    std::map<std::string, int> calls;
    std::vector<std::optional<double>> alertCPU;
    int historyFeeds = 0;
    std::vector<std::vector<AccessoryBattery>> accessoryChecks;
    std::function<void(const platform::NetworkPath&)> pathHandler;
    int pathStarts = 0;

    MonitorEnvironment environment()
    {
        MonitorEnvironment env;
        env.clock = &clock;
        env.worker = worker;
        env.utility = utility;
        MonitorReaders& r = env.readers;
        r.gpuInfo = [this] { ++calls["gpuInfo"]; return GPUInfo{QStringLiteral("GPU"), 8}; };
        r.diskInfo = [this] { ++calls["diskInfo"]; return MacDiskInfo{QStringLiteral("SSD"), {}, true, {}, {}}; };
        r.device = [this] {
            ++calls["device"];
            MacDeviceInfo d;
            d.modelIdentifier = QStringLiteral("Model1,1");
            d.chip = QStringLiteral("Chip");
            d.systemVersion = QStringLiteral("Debian 12");
            return d;
        };
        r.cpu = [this]() -> std::optional<CPUReading> { return ++calls["cpu"] == 1 ? std::nullopt : cpu; };
        r.memory = [this] { ++calls["memory"]; return memory; };
        r.ownCPU = [this] { ++calls["ownCPU"]; return ownCPU; };
        r.network = [this]() -> std::optional<NetworkReading> { return ++calls["network"] == 1 ? std::nullopt : network; };
        r.gpu = [this] { ++calls["gpu"]; return gpu; };
        r.diskIO = [this] { ++calls["diskIO"]; return diskIO; };
        r.pressure = [this] { ++calls["pressure"]; return pressure; };
        r.thermalState = [this] { ++calls["thermal"]; return thermal; };
        r.lowPowerMode = [this] { ++calls["lowPower"]; return lowPower; };
        r.power = [this] { ++calls["power"]; return power; };
        r.battery = [this] { ++calls["battery"]; return battery; };
        r.storage = [this] { ++calls["storage"]; return storage; };
        r.direct.makeSensorReader = [this]() -> std::function<std::optional<SensorReading>()> {
            ++calls["makeSensors"];
            if (!sensorsOpen) return [] { return std::optional<SensorReading>(); };
            return [this] { ++calls["sensors"]; return sensors; };
        };
        r.direct.rankProcesses = [this]() -> std::optional<ProcessRanking> {
            ++calls["processes"];
            if (!processes) return std::nullopt;
            return ProcessRanking{*processes, *processes, 0.75};
        };
        r.direct.diskHealth = [this] { ++calls["diskHealth"]; return diskHealth; };
        r.accessories = [this] { ++calls["accessories"]; return accessories; };
        r.components = [this] { ++calls["components"]; return components; };
        env.consumers.evaluateAlerts = [this](MacMonitor&, std::optional<double> c) { alertCPU.push_back(c); };
        env.consumers.recordHistory = [this](MacMonitor&) { ++historyFeeds; };
        env.consumers.checkAccessories = [this](MacMonitor&, const std::vector<AccessoryBattery>& l) {
            accessoryChecks.push_back(l);
        };
        env.pathMonitor = std::make_unique<FakePathMonitor>(&pathHandler, &pathStarts);
        return env;
    }

    // Lets every background job run and delivers the results.
    void settle()
    {
        while (worker->pending() || utility->pending()) {
            worker->runAll();
            utility->runAll();
        }
        QCoreApplication::sendPostedEvents();
    }
};

// The union of the fields announced while it lives, and how often each field was announced.
struct FieldRecorder {
    explicit FieldRecorder(MacMonitor& m)
    {
        QObject::connect(&m, &MacMonitor::changed, &context, [this](quint64 f) {
            all |= f;
            for (int bit = 0; bit < 64; ++bit)
                if (f & (1ull << bit)) ++counts[1ull << bit];
        });
    }
    bool has(quint64 field) const { return (all & field) != 0; }
    int count(quint64 field) const
    {
        auto it = counts.find(field);
        return it == counts.end() ? 0 : it->second;
    }
    void clear()
    {
        all = 0;
        counts.clear();
    }
    QObject context;
    quint64 all = 0;
    std::map<quint64, int> counts;
};

}  // namespace monitortest
