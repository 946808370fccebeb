#pragma once

#include "platform/Clock.h"
#include "platform/SysFs.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Seconds before a folder found missing is looked for again.
constexpr double absentFolderRecheck = 30;

// As `SysFs::list`, for a folder that readers list every tick and that a machine may lack altogether
// (no graphics card, no thermal zones, no power supplies): once found missing it is looked for again
// only `absentFolderRecheck` seconds later on `clock`, so such a machine pays one failed open per half
// minute instead of one per tick. A folder that exists is listed at every call. Thread-safe.
std::vector<std::string> listUnlessAbsent(const SysFs& fs, std::string_view kernelPath,
                                          const Clock& clock = Clock::system());

}  // namespace platform
