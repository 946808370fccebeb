#pragma once

#include "app/BramblewickMacApp.h"

// The running program on this machine: the machine's readers, the desktop's notifications, the
// user's settings and data folder, and the session bus. The one place where the real machine is
// wired in.
AppEnvironment systemAppEnvironment();
