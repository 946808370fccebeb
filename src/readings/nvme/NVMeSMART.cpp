#include "readings/nvme/NVMeSMART.h"

#include "readings/MacDiskInfo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t getLogPage = 0x02;
constexpr uint32_t allNamespaces = 0xFFFFFFFF;
// Log 02h, 128 dwords (the count is stored minus one in bits 16-31).
constexpr uint32_t smartLogCdw10 = ((nvmeSMARTLogSize / 4 - 1) << 16) | 0x02;

uint64_t le64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Controllers whose namespace holds the home folder come first; the rest keep their name order.
std::vector<std::string> controllersInOrder(const platform::SysFs& fs, const std::vector<std::string>& names,
                                            const std::string& homeFolder)
{
    std::vector<std::string> homeDisks = disks::homeDisks(fs, homeFolder);
    auto holdsHome = [&](const std::string& ctrl) {
        for (const auto& ns : fs.list("/sys/class/nvme/" + ctrl))
            if (std::find(homeDisks.begin(), homeDisks.end(), ns) != homeDisks.end()) return true;
        return false;
    };
    std::vector<std::string> out;
    for (const auto& n : names)
        if (holdsHome(n)) out.push_back(n);
    for (const auto& n : names)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

bool isController(const std::string& name)
{
    // nvme0, nvme12; not nvme-fabrics or nvme-subsystem entries.
    return name.size() > 4 && name.compare(0, 4, "nvme") == 0 &&
           std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

NVMeSMARTResult parseSMARTLog(const uint8_t (&log)[nvmeSMARTLogSize])
{
    NVMeSMARTResult r;
    r.criticalWarning = log[0];
    const int kelvin = log[1] | (log[2] << 8);
    r.temperature = kelvin >= 274 ? kelvin - 273 : 0;
    r.availableSpare = log[3];
    r.spareThreshold = log[4];
    r.percentageUsed = log[5];
    r.dataUnitsRead = le64(log + 32);
    r.dataUnitsWritten = le64(log + 48);
    r.powerCycles = le64(log + 112);
    r.powerOnHours = le64(log + 128);
    r.unsafeShutdowns = le64(log + 144);
    r.mediaErrors = le64(log + 160);
    return r;
}

int nvmeAdminIoctl(const std::string& devicePath, nvme_passthru_cmd& command)
{
    int fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    int rc = -1;
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        do rc = ::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &command);
        while (rc < 0 && errno == EINTR);
    }
    ::close(fd);
    return rc < 0 ? -1 : rc;
}

int nvmeReadSMART(NVMeSMARTResult* result)
{
    return nvmeReadSMART(result, platform::SysFs::system(), disks::homeFolder(), nvmeAdminIoctl);
}

int nvmeReadSMART(NVMeSMARTResult* result, const platform::SysFs& fs, const std::string& homeFolder,
                  const NVMeAdminCommand& submit)
{
    *result = NVMeSMARTResult{};
    if (!fs.isDirectory("/sys/class")) return -1;

    std::vector<std::string> names;
    for (const auto& n : fs.list("/sys/class/nvme"))
        if (isController(n)) names.push_back(n);

    for (const auto& ctrl : controllersInOrder(fs, names, homeFolder)) {
        // A drive in an external enclosure is not the machine's SSD.
        if (!disks::isInternalDevice(fs, "/sys/class/nvme/" + ctrl)) continue;

        uint8_t log[nvmeSMARTLogSize] = {};
        nvme_passthru_cmd cmd{};
        cmd.opcode = getLogPage;
        cmd.nsid = allNamespaces;
        cmd.addr = reinterpret_cast<uintptr_t>(log);
        cmd.data_len = nvmeSMARTLogSize;
        cmd.cdw10 = smartLogCdw10;
        if (submit(fs.path("/dev/" + ctrl), cmd) != 0) continue;  // a positive NVMe status is a refusal
        *result = parseSMARTLog(log);
        return 0;
    }
    return -2;
}
