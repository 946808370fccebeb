/*
 * Finds the names of the cameras and of the Bluetooth chip by walking the video4linux and
 * bluetooth class folders in the numeric order of their nodes. Each node is looked up in udev's
 * per-device data under /run/udev/data, which gives capture capabilities and hardware-database
 * model names. Where udev has no record, sysfs attributes stand in: the node's index and name, and
 * the USB device's product file. A node is traced to its USB device by looking for an idVendor
 * file on its resolved path or that path's parent.
 */
#include "readings/linux/Radios.h"

#include "platform/Text.h"
#include "readings/linux/KernelText.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace linuxsys::inventory {

namespace {

bool allDigits(std::string_view s)
{
    // An empty string is false, so a bare prefix such as "video" with no number is skipped.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> numbered(const platform::SysFs& fs, const std::string& dir, std::string_view prefix)
{
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const auto& name : fs.list(dir)) {
        std::string_view n(name);
        // Only the prefix followed by digits alone is kept, so a name such as "hci0x" is dropped.
        if (n.substr(0, prefix.size()) != prefix || !allDigits(n.substr(prefix.size()))) continue;
        if (auto v = platform::parseUInt(n.substr(prefix.size()))) found.emplace_back(*v, name);
    }
    // Sorting on the parsed number puts video2 before video10; equal numbers such as "video01" and
    // "video1" then order by name.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::optional<QString> word(const platform::SysFs& fs, const std::string& path)
{
    auto t = fs.readText(path, 4096);
    if (!t) return std::nullopt;
    // The text is cut at the first NUL and trimmed, and an all-blank file counts as absent.
    QString v = platform::trimBlanks(platform::utf8UpToNul(*t)).trimmed();
    if (v.isEmpty()) return std::nullopt;
    return v;
}

std::string_view lastComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    // A path without a slash is returned whole.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A value of udev's record of a device (given as a kernel path): "c189:3" for a device with a node,
// "+subsystem:name" for one without.
std::optional<QString> udevProperty(const platform::SysFs& fs, const std::string& device, std::string_view key)
{
    std::string entry;
    // A "dev" file of "189:3\n" trims to the entry "/run/udev/data/c189:3".
    if (auto dev = fs.readText(device + "/dev", 64)) {
        entry = "/run/udev/data/c" + std::string(platform::trimSpace(*dev));
    } else {
        auto real = fs.resolve(device);
        auto subsystem = fs.readLink(device + "/subsystem");
        if (!real || !subsystem) return std::nullopt;
        // A subsystem link ending in "usb" and a device resolving to ".../1-5:1.0" give
        // "+usb:1-5:1.0".
        entry = "/run/udev/data/+" + std::string(lastComponent(*subsystem)) + ":" + std::string(lastComponent(*real));
    }
    auto text = fs.readText(entry, 64 * 1024);
    if (!text) return std::nullopt;
    const std::string prefix = "E:" + std::string(key) + "=";
    std::string_view rest(*text);
    while (!rest.empty()) {
        std::string_view line = procfs::nextLine(rest);
        // The prefix ends in "=", so the key ID_MODEL does not match a line for
        // ID_MODEL_FROM_DATABASE; a line with an empty value lets the scan go on.
        if (line.substr(0, prefix.size()) != prefix) continue;
        QString v = platform::trimBlanks(platform::utf8UpToNul(line.substr(prefix.size())));
        if (!v.isEmpty()) return v;
    }
    return std::nullopt;
}

// The USB device of an interface such as ".../usb1/1-5/1-5:1.0", when the node hangs off USB.
std::optional<std::string> usbDeviceOf(const platform::SysFs& fs, const std::string& device)
{
    auto real = fs.resolve(device);
    if (!real) return std::nullopt;
    const std::string parent = real->substr(0, real->rfind('/'));
    // For an interface the USB device is the parent, so the parent is checked before the node
    // itself.
    if (fs.exists(parent + "/idVendor")) return parent;
    if (fs.exists(*real + "/idVendor")) return *real;
    return std::nullopt;
}

bool isImageProcessor(const platform::SysFs& fs, const std::string& node, const QString& name)
{
    if (name.contains(QLatin1String("IPU"), Qt::CaseInsensitive) || name.contains(QLatin1String("ISYS"), Qt::CaseInsensitive))
        return true;
    auto driver = fs.readLink(node + "/device/driver");
    return driver && QString::fromStdString(std::string(lastComponent(*driver))).contains(QLatin1String("ipu"), Qt::CaseInsensitive);
}

}  // namespace

std::vector<QString> cameraNames(const platform::SysFs& fs)
{
    const std::string dir = "/sys/class/video4linux/";
    std::vector<QString> out;
    for (const auto& video : numbered(fs, dir, "video")) {
        const std::string node = dir + video;
        // Loopback and other virtual devices have no device behind them.
        if (!fs.exists(node + "/device")) continue;
        if (auto caps = udevProperty(fs, node, "ID_V4L_CAPABILITIES")) {
            if (!caps->contains(QLatin1String(":capture:"))) continue;
        } else if (fs.readInt(node + "/index") != 0) {
            continue;  // a device's further nodes (metadata) carry higher indexes
        }
        auto nodeName = word(fs, node + "/name");
        if (isImageProcessor(fs, node, nodeName.value_or(QString()))) continue;
        std::optional<QString> name;
        // The USB product wins over the node's own name.
        if (auto usb = usbDeviceOf(fs, node + "/device")) name = word(fs, *usb + "/product");
        if (!name) name = nodeName;
        // Several nodes of one camera that share a name are listed once.
        if (name && std::find(out.begin(), out.end(), *name) == out.end()) out.push_back(*name);
    }
    return out;
}

std::optional<QString> bluetoothChipset(const platform::SysFs& fs)
{
    const std::string dir = "/sys/class/bluetooth/";
    for (const auto& hci : numbered(fs, dir, "hci")) {
        const std::string device = dir + hci + "/device";
        if (!fs.exists(device)) continue;
        if (auto usb = usbDeviceOf(fs, device)) {
            if (auto model = udevProperty(fs, *usb, "ID_MODEL_FROM_DATABASE")) return model;
            if (auto product = word(fs, *usb + "/product")) return product;
            // A USB adapter with neither name moves on to the next adapter and is not looked up on
            // its interface.
            continue;
        }
        if (auto model = udevProperty(fs, device, "ID_MODEL_FROM_DATABASE")) return model;
    }
    return std::nullopt;
}

}  // namespace linuxsys::inventory
