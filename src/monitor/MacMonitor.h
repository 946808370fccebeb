#pragma once

#include "monitor/DashboardTab.h"
#include "monitor/Executors.h"
#include "health/HealthReport.h"
#include "monitor/History.h"
#include "monitor/HistoryStore.h"
#include "monitor/MacAlerts.h"
#include "monitor/MacDirectSampler.h"
#include "monitor/MonitorReaders.h"
#include "platform/NetworkPath.h"

#include <QObject>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

// The one live model of the running machine, owned by the UI thread: the latest reading of every
// reader, the nine one-minute series, the hardware inventory, the network connection and the
// navigation state shared by the menu bar, the dashboard and the alert notifications.
//
// Every observed property announces a write through `changed` with its bit. Values that can be
// compared (readings marked so below, flags, texts, counters) announce only a different value;
// CPU, memory, network, sensor and disk-health readings, the inventory, the process lists and the
// series announce every write. A tick announces once, at its end, with the bits of everything it
// wrote; writes outside a tick announce at once.
class MacMonitor final : public QObject {
    Q_OBJECT
public:
    struct Field {
        enum : quint64 {
            cpu = 1ull << 0,
            cpuHistory = 1ull << 1,
            ownCPU = 1ull << 2,
            memory = 1ull << 3,
            memoryHistory = 1ull << 4,
            pressure = 1ull << 5,
            gpu = 1ull << 6,
            gpuHistory = 1ull << 7,
            network = 1ull << 8,
            downHistory = 1ull << 9,
            upHistory = 1ull << 10,
            connection = 1ull << 11,
            isMeteredNetwork = 1ull << 12,
            battery = 1ull << 13,
            power = 1ull << 14,
            powerHistory = 1ull << 15,
            accessories = 1ull << 16,
            readingAccessories = 1ull << 17,
            storage = 1ull << 18,
            diskIO = 1ull << 19,
            diskReadHistory = 1ull << 20,
            diskWriteHistory = 1ull << 21,
            thermalState = 1ull << 22,
            isLowPowerMode = 1ull << 23,
            components = 1ull << 24,
            topByCPU = 1ull << 25,
            topByMemory = 1ull << 26,
            processReadableRatio = 1ull << 27,
            showingHealthCheck = 1ull << 28,
            dashboardTab = 1ull << 29,
            historyEventID = 1ull << 30,
            openDashboardRequest = 1ull << 31,
            sensors = 1ull << 32,
            cpuTemperatureHistory = 1ull << 33,
            diskHealth = 1ull << 34,
            readingSensors = 1ull << 35,
            readingProcesses = 1ull << 36,
            readingDiskHealth = 1ull << 37,
            sensorSampleTime = 1ull << 38,
            processSampleTime = 1ull << 39,
            tickCount = 1ull << 40,
            started = 1ull << 41,
        };
    };

    // Reads the one-time facts and makes the samplers, the worker and the path monitor; starts no work.
    explicit MacMonitor(MonitorEnvironment environment, QObject* parent = nullptr);
    // Drops every result still on its way, stops the path monitor and gives the background work a
    // moment to end; work stuck in a slow read is abandoned, so this returns within about a second.
    ~MacMonitor() override;

    // Readings and series.
    const std::optional<CPUReading>& cpu() const { return cpu_; }
    const History& cpuHistory() const { return cpuHistory_; }
    std::optional<double> ownCPU() const { return ownCPU_; }
    const std::optional<MemoryReading>& memory() const { return memory_; }
    const History& memoryHistory() const { return memoryHistory_; }
    const MacPressureReading& pressure() const { return pressure_; }
    const std::optional<GPUReading>& gpu() const { return gpu_; }
    const History& gpuHistory() const { return gpuHistory_; }
    const GPUInfo& gpuInfo() const { return gpuInfo_; }
    const std::optional<NetworkReading>& network() const { return network_; }
    const History& downHistory() const { return downHistory_; }
    const History& upHistory() const { return upHistory_; }
    const QString& connection() const { return connection_; }
    bool isMeteredNetwork() const { return isMeteredNetwork_; }
    const std::optional<MacBatteryReading>& battery() const { return battery_; }
    const std::optional<MacPowerReading>& power() const { return power_; }
    const History& powerHistory() const { return powerHistory_; }
    const std::vector<AccessoryBattery>& accessories() const { return accessories_; }
    bool readingAccessories() const { return readingAccessories_; }
    const std::optional<StorageReading>& storage() const { return storage_; }
    const std::optional<DiskIOReading>& diskIO() const { return diskIO_; }
    const History& diskReadHistory() const { return diskReadHistory_; }
    const History& diskWriteHistory() const { return diskWriteHistory_; }
    const MacDiskInfo& diskInfo() const { return diskInfo_; }
    int thermalState() const { return thermalState_; }
    bool isLowPowerMode() const { return isLowPowerMode_; }
    const MacDeviceInfo& device() const { return device_; }
    const MacComponentInfo& components() const { return components_; }
    const std::vector<ProcessUsage>& topByCPU() const { return topByCPU_; }
    const std::vector<ProcessUsage>& topByMemory() const { return topByMemory_; }
    double processReadableRatio() const { return processReadableRatio_; }
    const std::optional<SensorReading>& sensors() const { return sensors_; }
    const History& cpuTemperatureHistory() const { return cpuTemperatureHistory_; }
    const std::optional<DiskHealth>& diskHealth() const { return diskHealth_; }
    bool readingSensors() const { return readingSensors_; }
    bool readingProcesses() const { return readingProcesses_; }
    bool readingDiskHealth() const { return readingDiskHealth_; }
    std::optional<Date> sensorSampleTime() const { return sensorSampleTime_; }
    std::optional<Date> processSampleTime() const { return processSampleTime_; }
    long long tickCount() const { return tickCount_; }
    bool started() const { return started_; }
    const platform::Clock& clock() const { return *clock_; }
    // Those the environment supplied (see MonitorConsumers).
    MacAlerts& alerts() const { return *alerts_; }
    HistoryStore& history() const { return *history_; }

    // Navigation state, written by the views.
    bool showingHealthCheck() const { return showingHealthCheck_; }
    void setShowingHealthCheck(bool value);
    DashboardTab dashboardTab() const { return dashboardTab_; }
    void setDashboardTab(DashboardTab value);
    const std::optional<QUuid>& historyEventID() const { return historyEventID_; }
    void setHistoryEventID(std::optional<QUuid> value);
    long long openDashboardRequest() const { return openDashboardRequest_; }

    // Starts the component task, the path monitor and the one-second loop; later calls do nothing.
    void start();
    // One sampling pass on the UI thread.
    void tick();

    // Each starts one background read of its kind unless one is still running, and returns at once.
    void refreshSensors();
    void refreshProcesses();
    void refreshAccessories();
    void refreshDiskHealth();

    // A notification click: focus the event (when there is one) on the history page and ask for
    // the dashboard.
    void handleAlertOpen(std::optional<QUuid> id);
    // An alert fired: it goes into the event log before its notification is posted.
    void handleAlertEvent(const MacAlertEvent& event);
    // A network path update, on the UI thread.
    void handlePath(const platform::NetworkPath& path);

    // The health check of the current readings.
    HealthInput makeHealthInput() const;
    HealthReport makeHealthReport() const;

    // The tick's hand-over to the alert engine and to the minute history.
    void evaluateAlerts(std::optional<double> cpuTotal);
    void recordHistory();

signals:
    void changed(quint64 fields);

private:
    template <class T>
    void updateIfChanged(T& member, T value, quint64 field)
    {
        if (member == value) return;
        member = std::move(value);
        announce(field);
    }
    template <class T>
    void write(T& member, T value, quint64 field)
    {
        member = std::move(value);
        announce(field);
    }
    // Emits `changed` now, or collects the bits while a tick runs.
    void announce(quint64 fields);
    void append(History& series, double value, quint64 field);

    void samplingLoop();
    void runTick();
    void applySensors(std::optional<SensorReading> result);
    void applyProcesses(std::optional<ProcessRanking> result);
    void applyAccessories(std::vector<AccessoryBattery> list);
    // Runs `reader` on the utility pool and hands its result to `apply` on this object's thread.
    template <typename Result>
    void readOnPool(const std::function<Result()>& reader, void (MacMonitor::*apply)(Result));
    void refreshPower();
    void applyPower(std::optional<MacPowerReading> result);
    void refreshBattery();
    void applyBattery(std::optional<MacBatteryReading> result);
    void applyDiskHealth(std::optional<DiskHealth> result);

    const platform::Clock* clock_;
    MonitorReaders readers_;
    MonitorConsumers consumers_;
    std::shared_ptr<Executor> utility_;
    std::shared_ptr<ResultInbox> inbox_;
    QTimer loopTimer_;

    std::optional<CPUReading> cpu_;
    History cpuHistory_{60};
    std::optional<double> ownCPU_;
    std::optional<MemoryReading> memory_;
    History memoryHistory_{60};
    MacPressureReading pressure_;
    std::optional<GPUReading> gpu_;
    History gpuHistory_{60};
    GPUInfo gpuInfo_;
    std::optional<NetworkReading> network_;
    History downHistory_{60};
    History upHistory_{60};
    QString connection_;
    bool isMeteredNetwork_ = false;
    std::optional<MacBatteryReading> battery_;
    std::optional<MacPowerReading> power_;
    History powerHistory_{60};
    bool readingPower_ = false;
    bool readingBattery_ = false;
    std::vector<AccessoryBattery> accessories_;
    bool readingAccessories_ = false;
    std::optional<StorageReading> storage_;
    std::optional<DiskIOReading> diskIO_;
    History diskReadHistory_{60};
    History diskWriteHistory_{60};
    MacDiskInfo diskInfo_;
    int thermalState_ = 0;
    bool isLowPowerMode_ = false;
    MacDeviceInfo device_;
    MacComponentInfo components_;
    std::vector<ProcessUsage> topByCPU_;
    std::vector<ProcessUsage> topByMemory_;
    double processReadableRatio_ = 0;
    bool showingHealthCheck_ = false;
    DashboardTab dashboardTab_ = DashboardTab::live;
    std::optional<QUuid> historyEventID_;
    long long openDashboardRequest_ = 0;
    std::optional<SensorReading> sensors_;
    History cpuTemperatureHistory_{60};
    std::optional<DiskHealth> diskHealth_;
    std::unique_ptr<MacAlerts> alerts_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<MacDirectSampler> directSampler_;
    bool readingSensors_ = false;
    bool readingProcesses_ = false;
    bool readingDiskHealth_ = false;
    std::optional<Date> sensorSampleTime_;
    std::optional<Date> processSampleTime_;
    std::unique_ptr<platform::NetworkPathMonitor> pathMonitor_;
    long long tickCount_ = 0;
    bool started_ = false;
    bool inTick_ = false;
    quint64 tickFields_ = 0;  // written during the running tick, not yet announced
};
