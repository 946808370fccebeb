#include "monitor/SystemReaders.h"

#include "platform/LowPowerMode.h"
#include "platform/OwnCpu.h"
#include "platform/ThermalState.h"
#include "readings/linux/GpuCounters.h"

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
    auto gpu = std::make_shared<gpuload::Counters>();
    r.gpuInfo = [gpu] { return GPUInfo::read(platform::SysFs::system(), gpu.get()); };
    r.diskInfo = [] { return MacDiskInfo::current(); };
    r.device = [] { return MacDeviceInfo::current(); };

    auto cpuSampler = std::make_shared<CPUSampler>();
    r.cpu = [cpuSampler] { return cpuSampler->sample(); };
    // Memory and pressure share one reader, so a tick reads /proc/meminfo once.
    auto memory = std::make_shared<MemoryReader>();
    r.memory = [memory] { return memory->memory(); };
    auto ownCpu = std::make_shared<platform::OwnCpuMeter>();
    r.ownCPU = [ownCpu] { return ownCpu->sample(); };
    auto networkSampler = std::make_shared<NetworkSampler>();
    r.network = [networkSampler] { return networkSampler->sample(); };
    r.gpu = [gpu] { return GPUReading::read(platform::SysFs::system(), gpu.get()); };
    auto diskIOSampler = std::make_shared<DiskIOSampler>();
    r.diskIO = [diskIOSampler] { return diskIOSampler->sample(); };
    r.pressure = [memory] { return memory->pressure(); };
    auto thermal = std::make_shared<platform::ThermalStateSource>(fs, post);
    r.thermalState = [thermal] { return thermal->current(); };
    auto lowPower = std::make_shared<platform::LowPowerModeSource>(post);
    r.lowPowerMode = [lowPower] { return lowPower->isEnabled(); };
    r.power = [] { return MacPowerReading::read(); };
    r.battery = [] { return MacBatteryReading::read(); };
    r.storage = [] { return StorageReading::read(); };

    // The sensor connection is opened on the worker at the first request and kept for the run.
    r.direct.makeSensorReader = [] {
        auto sensors = std::make_shared<MacSensors>();
        return std::function<std::optional<SensorReading>()>([sensors] { return sensors->read(); });
    };
    r.direct.diskHealth = [] { return DiskHealth::read(); };
    // The one process sampler, made with the monitor and used on the worker only.
    auto processes = std::make_shared<ProcessSampler>();
    r.direct.rankProcesses = [processes] { return rankProcesses(*processes); };

    r.accessories = [] { return AccessoryBattery::readAll(); };

    r.components = [] {
        MacComponentInfo info;
        MacComponentInfo::loadSystemProfiler(info);
        MacComponentInfo::loadNVMeCharacteristics(info);
        MacComponentInfo::loadSmartBattery(info);
        return info;
    };

    env.pathMonitor = std::make_unique<platform::SystemNetworkPathMonitor>();
    return env;
}
