#include "readings/linux/BlockDevices.h"

#include "platform/Text.h"
#include "readings/linux/KernelText.h"
#include "readings/linux/SysDevices.h"

#include <algorithm>
#include <string_view>

namespace linuxsys {

namespace {

// Device stacks are a few layers deep; the bound only keeps a malformed tree from looping.
constexpr int maxStackDepth = 8;

struct Mount {
    std::string point;
    std::string majorMinor;
    std::string fsType;
    std::string source;
};

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string unescapeMountField(std::string_view s)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
            out.push_back(char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

bool isUnder(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/") return true;
    return path.size() >= mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The mount that holds the folder: the longest mount point above it; of equal ones the later, which
// is mounted over the earlier.
std::optional<Mount> mountOf(const platform::SysFs& fs, std::string folder)
{
    if (folder.empty() || folder.front() != '/') return std::nullopt;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    auto text = fs.readText("/proc/self/mountinfo");
    if (!text) return std::nullopt;

    std::optional<Mount> best;
    std::string_view rest(*text);
    while (!rest.empty()) {
        std::string_view line = procfs::nextLine(rest);

        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        auto f = splitFields(line);
        auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3) continue;
        Mount m{unescapeMountField(f[4]), std::string(f[2]), unescapeMountField(dash[1]), unescapeMountField(dash[2])};
        if (!isUnder(folder, m.point)) continue;
        if (!best || m.point.size() >= best->point.size()) best = std::move(m);
    }
    return best;
}

// The mount that stores the folder's data: an eCryptfs mount's lower folder lies on another mount.
// `encrypted` is set when a layer on the way encrypts.
std::optional<Mount> volumeOf(const platform::SysFs& fs, const std::string& folder, bool& encrypted)
{
    auto mount = mountOf(fs, folder);
    for (int depth = 0; mount && mount->fsType == "ecryptfs" && depth < maxStackDepth; ++depth) {
        encrypted = true;
        auto lower = mountOf(fs, mount->source);
        if (!lower || lower->point == mount->point) break;
        mount = std::move(lower);
    }
    return mount;
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::optional<std::string> blockDevice(const platform::SysFs& fs, const std::string& name)
{
    if (!isPlainName(name)) return std::nullopt;
    return fs.resolve("/sys/class/block/" + name);
}

// The sysfs folder of the block device a mount sits on.
std::optional<std::string> mountDevice(const platform::SysFs& fs, const Mount& m)
{
    size_t colon = m.majorMinor.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto major = platform::parseUInt(std::string_view(m.majorMinor).substr(0, colon));
    auto minor = platform::parseUInt(std::string_view(m.majorMinor).substr(colon + 1));
    if (!major || !minor) return std::nullopt;
    if (*major != 0) return fs.resolve("/sys/dev/block/" + std::to_string(*major) + ":" + std::to_string(*minor));
    // Btrfs reports an anonymous device number; its source names the block device.
    if (m.source.rfind("/dev/", 0) != 0) return std::nullopt;
    auto node = fs.resolve(m.source);
    if (!node) return std::nullopt;
    return blockDevice(fs, baseName(*node));
}

void physicalDisks(const platform::SysFs& fs, const std::string& device, int depth, std::vector<std::string>& out)
{
    if (depth > maxStackDepth) return;
    auto slaves = fs.list(device + "/slaves");
    if (!slaves.empty()) {
        for (const auto& s : slaves)
            if (auto below = blockDevice(fs, s)) physicalDisks(fs, *below, depth + 1, out);
        return;
    }
    std::string disk = fs.exists(device + "/partition") ? parentOf(device) : device;
    std::string name = baseName(disk);
    if (isPlainName(name) && fs.exists("/sys/block/" + name + "/device") &&
        std::find(out.begin(), out.end(), name) == out.end())
        out.push_back(name);
}

// Encrypted when dm-crypt sits in every path from the volume down to the disks.
bool isEncryptedStack(const platform::SysFs& fs, const std::string& device, int depth)
{
    if (depth > maxStackDepth) return false;
    if (auto uuid = fs.readText(device + "/dm/uuid", 4096); uuid && uuid->rfind("CRYPT-", 0) == 0) return true;
    auto slaves = fs.list(device + "/slaves");
    if (slaves.empty()) return false;
    for (const auto& s : slaves) {
        auto below = blockDevice(fs, s);
        if (!below || !isEncryptedStack(fs, *below, depth + 1)) return false;
    }
    return true;
}

bool isInternalSolidStateDisk(const platform::SysFs& fs, const std::string& name)
{
    const std::string base = "/sys/block/" + name;
    if (!fs.exists(base + "/device")) return false;
    if (fs.readText(base + "/removable", 64) == "1") return false;
    if (fs.readText(base + "/device/type", 64) == "SD") return false;  // a card reader slot
    if (!isInternalDevice(fs, base)) return false;
    return fs.readText(base + "/queue/rotational", 64) == "0";
}

std::optional<QString> firstText(const platform::SysFs& fs, const std::string& base,
                                 std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (auto t = fs.readText(base + "/" + n, 4096)) return platform::trimBlanks(QString::fromUtf8(t->data(), qsizetype(t->size())));
    return std::nullopt;
}

QString fileSystemName(const std::string& type)
{
    static const std::pair<const char*, const char*> names[] = {
        {"btrfs", "Btrfs"}, {"xfs", "XFS"},    {"f2fs", "F2FS"}, {"zfs", "ZFS"},   {"vfat", "FAT"},
        {"exfat", "exFAT"}, {"ntfs", "NTFS"}, {"ntfs3", "NTFS"}, {"jfs", "JFS"}, {"reiserfs", "ReiserFS"},
    };
    for (const auto& [kernel, shown] : names)
        if (type == kernel) return QString::fromUtf8(shown);
    return QString::fromStdString(type);
}

}  // namespace

std::vector<std::string> homeDisks(const platform::SysFs& fs, const std::string& homeFolder)
{
    std::vector<std::string> out;
    bool encrypted = false;
    auto mount = volumeOf(fs, homeFolder, encrypted);
    if (!mount) return out;
    if (auto device = mountDevice(fs, *mount)) physicalDisks(fs, *device, 0, out);
    std::sort(out.begin(), out.end());
    return out;
}

bool isInternalDevice(const platform::SysFs& fs, const std::string& sysfsPath)
{
    const std::vector<std::string> chain = deviceAndParents(fs, sysfsPath);
    if (chain.empty()) return false;
    const std::string& real = chain.front();
    for (size_t i = 0; i < real.size();) {
        size_t end = real.find('/', i + 1);
        if (end == std::string::npos) end = real.size();
        if (real.compare(i, 4, "/usb") == 0) return false;
        i = end;
    }
    // PCI ports that take hot-plugged devices mark what sits behind them "removable".
    for (const std::string& p : chain)
        if (fs.readText(p + "/removable", 64) == "removable") return false;
    return true;
}

MacDiskInfo readDiskInfo(const platform::SysFs& fs, const std::string& homeFolder,
                         const MacDiskInfo::FolderEncryption& folderEncryption)
{
    MacDiskInfo info;
    std::vector<std::string> candidates;
    bool stackedEncryption = false;
    if (auto mount = volumeOf(fs, homeFolder, stackedEncryption)) {
        if (!mount->fsType.empty()) info.fileSystem = fileSystemName(mount->fsType);
        if (auto device = mountDevice(fs, *mount)) {
            info.isEncrypted = isEncryptedStack(fs, *device, 0);
            physicalDisks(fs, *device, 0, candidates);
            std::sort(candidates.begin(), candidates.end());
        }
    }
    // An eCryptfs home or an fscrypt-encrypted home folder is encrypted whatever the disk below is.
    if (stackedEncryption) info.isEncrypted = true;
    if (!info.isEncrypted.value_or(false) && folderEncryption && folderEncryption(homeFolder).value_or(false))
        info.isEncrypted = true;
    auto takeInternalSSD = [&](const std::vector<std::string>& names) {
        for (const auto& name : names) {
            if (!isInternalSolidStateDisk(fs, name)) continue;
            const std::string device = "/sys/block/" + name + "/device";
            info.model = firstText(fs, device, {"model", "name"});
            info.firmware = firstText(fs, device, {"firmware_rev", "rev", "fwrev"});
            info.isSolidState = true;
            return true;
        }
        return false;
    };
    // The home volume's own disks are asked first, so a machine with several drives names the one in
    // use; when none of them is an internal SSD (an external, spinning, network or memory volume),
    // any internal SSD of the machine is it.
    if (!takeInternalSSD(candidates)) {
        std::vector<std::string> all = fs.list("/sys/block");
        std::sort(all.begin(), all.end());
        takeInternalSSD(all);
    }
    return info;
}

}  // namespace linuxsys

MacDiskInfo MacDiskInfo::read(const platform::SysFs& fs, const std::string& homeFolder, const FolderEncryption& folderEncryption)
{
    return linuxsys::readDiskInfo(fs, homeFolder, folderEncryption);
}
