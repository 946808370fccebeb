#pragma once

#include "monitor/MonitorReaders.h"

// The monitor's environment on this machine: the real clock, a serial worker, a private pool, the
// machine's readers and the system network path monitor. The one place where readers are wired.
MonitorEnvironment systemMonitorEnvironment();
