#include "platform/AbsentFolders.h"

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct AbsentFolders {
    std::mutex mutex;
    std::unordered_map<std::string, double> missingSince;  // real path → when it was found missing
};

AbsentFolders& absentFolders()
{
    static AbsentFolders folders;
    return folders;
}

}  // namespace

std::vector<std::string> listUnlessAbsent(const SysFs& fs, std::string_view kernelPath, const Clock& clock)
{
    AbsentFolders& absent = absentFolders();
    const std::string path = fs.path(kernelPath);
    const double now = clock.monotonic();
    {
        std::lock_guard lock(absent.mutex);
        auto found = absent.missingSince.find(path);
        if (found != absent.missingSince.end()) {
            if (now - found->second < absentFolderRecheck && now >= found->second) return {};
            absent.missingSince.erase(found);
        }
    }
    // An empty list can be an empty folder, which stays as cheap to list as it is.
    std::vector<std::string> names = fs.list(kernelPath);
    if (names.empty() && !fs.isDirectory(kernelPath)) {
        std::lock_guard lock(absent.mutex);
        absent.missingSince[path] = now;
    }
    return names;
}

}  // namespace platform
