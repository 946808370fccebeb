/*
 * Reads the NVMe SMART/health log from the machine's internal NVMe drive through the kernel's
 * admin passthrough ioctl. nvmeReadSMART lists controller entries under /sys/class/nvme and puts
 * first those holding the home folder's disk. It skips drives that are not internal and sends each
 * remaining one a Get Log Page command until one answers, then decodes the log with parseSMARTLog.
 * The submit callback is the only step that touches a device, so callers can pass something other
 * than nvmeAdminIoctl.
 */
#include "readings/nvme/NVMeSMART.h"

#include "readings/linux/BlockDevices.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t getLogPage = 0x02;
constexpr uint32_t allNamespaces = 0xFFFFFFFF;
// Log 02h, 128 dwords (the count is stored minus one in bits 16-31).
constexpr uint32_t smartLogCdw10 = ((nvmeSMARTLogSize / 4 - 1) << 16) | 0x02;

// Controllers whose namespace holds the home folder come first; the rest keep their name order.
std::vector<std::string> controllersInOrder(const platform::SysFs& fs, const std::vector<std::string>& names,
                                            const std::string& homeFolder)
{
    std::vector<std::string> homeDisks = linuxsys::homeDisks(fs, homeFolder);
    auto holdsHome = [&](const std::string& ctrl) {
        // A controller's sysfs folder lists its namespace devices; one of them among the home
        // disks puts the controller first.
        for (const auto& ns : fs.list("/sys/class/nvme/" + ctrl))
            if (std::find(homeDisks.begin(), homeDisks.end(), ns) != homeDisks.end()) return true;
        return false;
    };
    std::vector<std::string> out;
    for (const auto& n : names)
        if (holdsHome(n)) out.push_back(n);
    // A second pass appends the remaining controllers in their original order, skipping those
    // already placed.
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

int nvmeAdminIoctl(const std::string& devicePath, nvme_passthru_cmd& command)
{
    // O_NONBLOCK keeps open from waiting on the device, and O_NOCTTY stops it from becoming a
    // controlling terminal.
    int fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    int rc = -1;
    // The command is sent only when the path is a character device; anything else gives -1.
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        do rc = ::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &command);
        while (rc < 0 && errno == EINTR);
    }
    ::close(fd);
    // A nonnegative ioctl result passes through unchanged, 0 for success or a positive NVMe
    // status; any failure becomes -1.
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
    // -1 means there is no sysfs at all; -2 at the end means no internal controller returned the
    // log.
    if (!fs.isDirectory("/sys/class")) return -1;

    std::vector<std::string> names;
    for (const auto& n : fs.list("/sys/class/nvme"))
        if (isController(n)) names.push_back(n);

    for (const auto& ctrl : controllersInOrder(fs, names, homeFolder)) {
        // A drive in an external enclosure is not the machine's SSD.
        if (!linuxsys::isInternalDevice(fs, "/sys/class/nvme/" + ctrl)) continue;

        // Zeroed so any bytes the drive leaves unwritten read as zero.
        uint8_t log[nvmeSMARTLogSize] = {};
        nvme_passthru_cmd cmd{};
        cmd.opcode = getLogPage;
        cmd.nsid = allNamespaces;
        cmd.addr = reinterpret_cast<uintptr_t>(log);
        cmd.data_len = nvmeSMARTLogSize;
        cmd.cdw10 = smartLogCdw10;
        // The device path goes through fs.path, so it follows the same root as the sysfs reads.
        if (submit(fs.path("/dev/" + ctrl), cmd) != 0) continue;  // a positive NVMe status is a refusal
        *result = parseSMARTLog(log);
        return 0;
    }
    return -2;
}
