#include "monitor/SystemReaders.h"

#include "platform/LowPowerMode.h"
#include "platform/OwnCpu.h"
#include "platform/ThermalState.h"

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

    auto ownCpu = std::make_shared<platform::OwnCpuMeter>();
    r.ownCPU = [ownCpu] { return ownCpu->sample(); };
    auto thermal = std::make_shared<platform::ThermalStateSource>(fs, post);
    r.thermalState = [thermal] { return thermal->current(); };
    auto lowPower = std::make_shared<platform::LowPowerModeSource>(post);
    r.lowPowerMode = [lowPower] { return lowPower->isEnabled(); };

    env.pathMonitor = std::make_unique<platform::SystemNetworkPathMonitor>();
    return env;
}
