#include "readings/MacDeviceInfo.h"

#include "platform/Text.h"
#include "readings/linux/KernelText.h"

#include <algorithm>
#include <string>

namespace {

// A kernel value file: the whole decimal integer it holds, or nothing.
std::optional<int64_t> kernelInteger(const platform::SysFs& fs, std::string_view kernelPath)
{
    return fs.readInt(kernelPath);
}

// A kernel value file's text before its first NUL, decoded as UTF-8 with invalid sequences replaced;
// nothing when the file is missing or empty.
std::optional<QString> kernelText(const platform::SysFs& fs, std::string_view kernelPath)
{
    auto bytes = fs.readText(kernelPath, 64 * 1024);
    if (!bytes || bytes->empty()) return std::nullopt;
    return platform::utf8UpToNul(*bytes);
}

// Firmware tables of many boards hold a vendor's template text instead of a name.
bool isPlaceholder(const QString& text)
{
    static const char* const placeholders[] = {
        "To be filled by O.E.M.", "Default string", "System Product Name", "System Version", "System Name",
        "Not Applicable", "Not Specified", "Not Available", "None", "Type1ProductConfigId", "Type1Family", "Type2 - Board Product Name1",
        "O.E.M.", "OEM", "INVALID", "Undefined", "Unknown", "x.x", "0123456789", "Board Product Name",
    };
    for (const char* p : placeholders)
        if (text.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A text of the firmware tables (or the device tree), blanks trimmed; absent when empty or a template.
std::optional<QString> firmwareText(const platform::SysFs& fs, std::string_view kernelPath)
{
    auto text = kernelText(fs, kernelPath);
    if (!text) return std::nullopt;
    QString t = platform::trimBlanks(*text);
    if (t.isEmpty() || isPlaceholder(t)) return std::nullopt;
    return t;
}

std::optional<int64_t> cpuListCount(const platform::SysFs& fs, std::string_view kernelPath)
{
    auto text = fs.readText(kernelPath, 64 * 1024);
    if (!text) return std::nullopt;
    auto list = linuxsys::procfs::parseCpuList(*text);
    if (!list) return std::nullopt;
    return int64_t(list->size());
}

struct CoreLevels {
    std::optional<int64_t> performance;
    std::optional<int64_t> efficiency;
};

// Performance and efficiency cores where the kernel tells them apart: Intel hybrid parts list each kind
// under its own PMU; other hybrid designs (ARM) give cores of different capacity, and the cores of the
// lowest capacity are the efficiency cores. Cores of one kind give no split at all.
CoreLevels coreLevels(const platform::SysFs& fs, const std::vector<int64_t>& online)
{
    CoreLevels out;
    out.performance = cpuListCount(fs, "/sys/devices/cpu_core/cpus");
    if (out.performance) {
        out.efficiency = cpuListCount(fs, "/sys/devices/cpu_atom/cpus");
        return out;
    }
    std::vector<int64_t> capacities;
    for (int64_t cpu : online) {
        auto c = kernelInteger(fs, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity");
        if (!c) return out;
        capacities.push_back(*c);
    }
    if (capacities.empty()) return out;
    auto [low, high] = std::minmax_element(capacities.begin(), capacities.end());
    if (*low == *high) return out;
    out.efficiency = std::count(capacities.begin(), capacities.end(), *low);
    out.performance = int64_t(capacities.size()) - *out.efficiency;
    return out;
}

// The cpus that are online now; from /proc/cpuinfo when the kernel has no online list.
std::vector<int64_t> onlineCpus(const platform::SysFs& fs, std::string_view cpuinfo)
{
    if (auto text = fs.readText("/sys/devices/system/cpu/online", 64 * 1024))
        if (auto list = linuxsys::procfs::parseCpuList(*text)) return *list;
    std::vector<int64_t> out;
    std::string_view rest = cpuinfo;
    while (!rest.empty()) {
        std::string_view line = linuxsys::procfs::nextLine(rest);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && platform::trimBlanks(line.substr(0, colon)) == "processor")
            if (auto n = linuxsys::procfs::parseCpuNumber(line.substr(colon + 1))) out.push_back(*n);
    }
    return out;
}

// Unquotes a value of os-release, which follows shell quoting.
QString osReleaseValue(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        char quote = v.front();
        v = v.substr(1, v.size() - 2);
        if (quote == '"') {
            std::string out;
            for (size_t i = 0; i < v.size(); ++i) {
                if (v[i] == '\\' && i + 1 < v.size()) ++i;
                out.push_back(v[i]);
            }
            return QString::fromStdString(out);
        }
    }
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::optional<QString> osReleaseField(const platform::SysFs& fs, std::string_view kernelPath, std::string_view key)
{
    auto text = fs.readText(kernelPath, 64 * 1024);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        std::string_view line = platform::trimSpace(linuxsys::procfs::nextLine(rest));
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return osReleaseValue(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

// The system's own display name of itself ("Debian GNU/Linux 12 (bookworm)").
QString osDisplayName(const platform::SysFs& fs)
{
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (!fs.exists(file)) continue;
        auto name = osReleaseField(fs, file, "PRETTY_NAME");
        if (name && !name->isEmpty()) return *name;
        break;  // the first file that exists is the one that counts
    }
    return QStringLiteral("Linux");
}

}  // namespace

std::optional<QString> MacDeviceInfo::readProductName(const platform::SysFs& fs)
{
    // Lenovo keeps the model code in product_name and the name people know in product_version.
    auto vendor = firmwareText(fs, "/sys/class/dmi/id/sys_vendor");
    if (vendor && vendor->compare(QLatin1String("LENOVO"), Qt::CaseInsensitive) == 0) {
        if (auto version = firmwareText(fs, "/sys/class/dmi/id/product_version")) return version;
    }
    return firmwareText(fs, "/sys/class/dmi/id/product_family");
}

MacDeviceInfo MacDeviceInfo::read(const platform::SysFs& fs)
{
    MacDeviceInfo d;
    // The model code as the firmware states it; boards without DMI (ARM) name themselves in the
    // device tree.
    auto model = firmwareText(fs, "/sys/class/dmi/id/product_name");
    if (!model) {
        // Self-built desktops name only their mainboard.
        auto boardVendor = firmwareText(fs, "/sys/class/dmi/id/board_vendor");
        auto boardName = firmwareText(fs, "/sys/class/dmi/id/board_name");
        if (boardName) model = boardVendor ? *boardVendor + u' ' + *boardName : *boardName;
    }
    if (!model) model = firmwareText(fs, "/proc/device-tree/model");
    d.modelIdentifier = model.value_or(QStringLiteral("Linux"));
    d.productName = readProductName(fs);

    const std::string cpuinfo = fs.readText("/proc/cpuinfo").value_or(std::string());
    auto chip = linuxsys::procfs::colonField(cpuinfo, "model name");
    d.chip = chip && !chip->empty() ? QString::fromUtf8(chip->data(), qsizetype(chip->size())) : L("未知芯片");

    const std::vector<int64_t> online = onlineCpus(fs, cpuinfo);
    CoreLevels levels = coreLevels(fs, online);
    d.performanceCores = levels.performance;
    d.efficiencyCores = levels.efficiency;
    d.totalCores = int64_t(online.size());

    if (auto meminfo = fs.readText("/proc/meminfo", 64 * 1024))
        d.physicalMemory = linuxsys::procfs::kibibyteField(*meminfo, "MemTotal").value_or(0);
    d.systemVersion = osDisplayName(fs);
    return d;
}
