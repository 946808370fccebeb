#include "app/SystemEnvironment.h"

#include "monitor/SystemReaders.h"
#include "platform/Settings.h"

AppEnvironment systemAppEnvironment()
{
    AppEnvironment env;
    env.makeMonitorEnvironment = systemMonitorEnvironment;
    env.settings = &platform::Settings::shared();
    env.bus = QDBusConnection::sessionBus();
    return env;
}
