#include "monitor/SystemReaders.h"

#include "monitor/HistoryStore.h"
#include "monitor/MacAlerts.h"
#include "platform/LowPowerMode.h"
#include "platform/OwnCpu.h"
#include "platform/Settings.h"
#include "platform/ThermalState.h"
#include "platform/Xdg.h"
#include "platform/notifications/FreedesktopNotifier.h"
#include "readings/linux/GpuCounters.h"
#include "readings/linux/Nl80211.h"
#include "readings/linux/SmcSysfs.h"
#include "readings/nvme/NVMeSMART.h"

MonitorEnvironment systemMonitorEnvironment()
{
    MonitorEnvironment env;
    auto utility = std::make_shared<UtilityPool>();
    env.utility = utility;
    env.worker = std::make_shared<SerialWorker>(QStringLiteral("kestrova.direct"));

    auto post = [pool = std::weak_ptr<UtilityPool>(utility)](std::function<void()> job) {
        if (auto p = pool.lock()) p->post(std::move(job));
    };
    const platform::SysFs& fs = platform::SysFs::system();
    MonitorReaders& r = env.readers;

    // Intel's load needs the previous read and NVIDIA's the opened library: one owner for both, on the
    // UI thread like the two calls.
    auto gpu = std::make_shared<linuxsys::gpuload::Counters>();
    r.gpuInfo = [&fs, gpu] { return GPUInfo::read(fs, gpu.get()); };
    r.diskInfo = [&fs] { return MacDiskInfo::read(fs, disks::homeFolder(), disks::isFolderEncrypted); };
    r.device = [&fs] { return MacDeviceInfo::read(fs); };

    auto cpuSampler = std::make_shared<CPUSampler>(fs);
    r.cpu = [cpuSampler] { return cpuSampler->sample(); };
    // Memory and pressure share one reader, so a tick reads /proc/meminfo once.
    auto memory = std::make_shared<MemoryReader>(fs);
    r.memory = [memory] { return memory->memory(); };
    auto ownCpu = std::make_shared<platform::OwnCpuMeter>();
    r.ownCPU = [ownCpu] { return ownCpu->sample(); };
    auto networkSampler = std::make_shared<NetworkSampler>(fs);
    r.network = [networkSampler] { return networkSampler->sample(); };
    r.gpu = [&fs, gpu] { return GPUReading::read(fs, gpu.get()); };
    auto diskIOSampler = std::make_shared<DiskIOSampler>(fs);
    r.diskIO = [diskIOSampler] { return diskIOSampler->sample(); };
    r.pressure = [memory] { return memory->pressure(); };
    auto thermal = std::make_shared<platform::ThermalStateSource>(fs, post);
    r.thermalState = [thermal] { return thermal->current(); };
    auto lowPower = std::make_shared<platform::LowPowerModeSource>(post);
    r.lowPowerMode = [lowPower] { return lowPower->isEnabled(); };
    r.power = [&fs] { return MacPowerReading::read(fs); };
    r.battery = [&fs] { return MacBatteryReading::read(fs); };
    r.storage = [] { return StorageReading::read(); };

    // The sensor connection is opened on the worker at the first request and kept for the run.
    r.direct.makeSensorReader = [] {
        smc::setOpener([] { return linuxsys::openSysfs(platform::SysFs::system()); });
        auto sensors = std::make_shared<MacSensors>();
        return std::function<std::optional<SensorReading>()>([sensors] { return sensors->read(); });
    };
    r.direct.diskHealth = [&fs] { return DiskHealth::read(fs, disks::homeFolder(), nvmeAdminIoctl); };
    // The one process sampler, made with the monitor and used on the worker only.
    auto processes = std::make_shared<ProcessSampler>(fs);
    r.direct.rankProcesses = [processes] { return rankProcesses(*processes); };

    r.accessories = [&fs] { return AccessoryBattery::readAll(fs, AccessoryBattery::systemBluetoothReport); };

    r.components = [&fs] {
        MacComponentInfo info;
        MacComponentInfo::loadSystemProfiler(info, fs, [](std::optional<uint32_t> wiphy) { return linuxsys::supportedPhyModes(wiphy); });
        MacComponentInfo::loadNVMeCharacteristics(info, fs);
        MacComponentInfo::loadSmartBattery(info, fs);
        return info;
    };

    env.consumers.makeAlerts = [](const platform::Clock& clock) {
        auto* notifier = new platform::FreedesktopNotifier();
        auto alerts = std::make_unique<MacAlerts>(platform::Settings::shared(), notifier, clock);
        notifier->setParent(alerts.get());
        return alerts;
    };
    env.consumers.makeHistory = [](const platform::Clock& clock) { return std::make_unique<HistoryStore>(platform::dataDir(), clock); };

    env.pathMonitor = std::make_unique<platform::SystemNetworkPathMonitor>();
    return env;
}
