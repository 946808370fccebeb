#include "readings/linux/ProfileBuilder.h"

#include "readings/linux/Radios.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "readings/MacComponentInfo.h"
#include "readings/linux/KernelText.h"
#include "readings/linux/PowerSupply.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace linuxsys {

using platform::formatFixed;
using platform::parseUInt;
using platform::SysFs;
using platform::trimBlanks;
using platform::trimSpace;
using platform::utf8UpToNul;

namespace {

std::optional<QString> word(const SysFs& fs, const std::string& path)
{
    auto t = fs.readText(path, 4096);
    if (!t) return std::nullopt;
    std::string_view v = trimSpace(*t);
    if (v.empty()) return std::nullopt;
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Entries named `prefix` + a number, in the number's order (video2 before video10).
std::vector<std::string> numbered(const SysFs& fs, const std::string& dir, std::string_view prefix)
{
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const auto& name : fs.list(dir)) {
        std::string_view n(name);
        if (n.substr(0, prefix.size()) != prefix || !allDigits(n.substr(prefix.size()))) continue;
        if (auto v = parseUInt(n.substr(prefix.size()))) found.emplace_back(*v, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

QString sizeText(uint64_t bytes)
{
    const double gib = double(bytes) / double(uint64_t(1) << 30);
    if (gib >= 1) return QString::number(std::llround(gib)) + QStringLiteral(" GB");
    return QString::number(std::llround(double(bytes) / double(uint64_t(1) << 20))) + QStringLiteral(" MB");
}

// udev's record of the DMI device: "E:KEY=VALUE" lines.
std::map<std::string, std::string> udevDmiProperties(const platform::SysFs& fs)
{
    std::map<std::string, std::string> out;
    auto t = fs.readText("/run/udev/data/+dmi:id", 1 << 20);
    if (!t) return out;
    std::string_view rest(*t);
    while (!rest.empty()) {
        std::string_view line = procfs::nextLine(rest);
        if (line.substr(0, 2) != "E:") continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        out.emplace(std::string(line.substr(2, eq - 2)), std::string(line.substr(eq + 1)));
    }
    return out;
}

struct MemoryDevice {
    uint64_t size = 0;
    std::optional<QString> manufacturer, type, locator;
};

// Firmware fills empty slots and unknown fields with these.
std::optional<QString> meaningful(const std::string& value)
{
    static const char* const placeholders[] = {"unknown", "not specified", "no dimm", "undefined", "other",
                                               "to be filled by o.e.m."};
    QString v = trimBlanks(QString::fromUtf8(value.data(), qsizetype(value.size())));
    if (v.isEmpty()) return std::nullopt;
    for (const char* p : placeholders)
        if (v.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return std::nullopt;
    return v;
}

std::vector<MemoryDevice> memoryDevices(const std::map<std::string, std::string>& dmi)
{
    std::map<uint64_t, MemoryDevice> devices;
    const std::string prefix = "MEMORY_DEVICE_";
    for (const auto& [key, value] : dmi) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        size_t underscore = key.find('_', prefix.size());
        if (underscore == std::string::npos) continue;
        std::string_view index(key.data() + prefix.size(), underscore - prefix.size());
        if (!allDigits(index)) continue;
        auto n = parseUInt(index);
        if (!n) continue;
        std::string field = key.substr(underscore + 1);
        MemoryDevice& d = devices[*n];
        if (field == "SIZE") d.size = parseUInt(value).value_or(0);
        else if (field == "MANUFACTURER") d.manufacturer = meaningful(value);
        else if (field == "TYPE") d.type = meaningful(value);
        else if (field == "LOCATOR") d.locator = meaningful(value);
    }
    std::vector<MemoryDevice> out;
    for (auto& [n, d] : devices)
        if (d.size > 0) out.push_back(std::move(d));
    return out;
}

// Online memory blocks × block size, when udev has no DMI memory data.
std::optional<uint64_t> memoryFromBlocks(const platform::SysFs& fs)
{
    const std::string dir = "/sys/devices/system/memory/";
    auto blockText = word(fs, dir + "block_size_bytes");
    if (!blockText) return std::nullopt;
    bool ok = false;
    const uint64_t block = blockText->toULongLong(&ok, 16);
    if (!ok || block == 0) return std::nullopt;
    uint64_t online = 0;
    for (const auto& name : numbered(fs, dir, "memory"))
        if (fs.readInt(dir + name + "/online") == 1) ++online;
    if (online == 0) return std::nullopt;
    return online * block;
}

void addHardwareAndMemory(const SysFs& fs, QJsonObject& profile)
{
    const auto dmi = udevDmiProperties(fs);
    const auto devices = memoryDevices(dmi);
    uint64_t total = 0;
    for (const auto& d : devices) total += d.size;
    std::optional<uint64_t> memory = total > 0 ? std::optional<uint64_t>(total) : memoryFromBlocks(fs);

    QJsonObject hardware;
    if (auto bios = word(fs, "/sys/class/dmi/id/bios_version")) hardware["boot_rom_version"] = *bios;
    if (memory) hardware["physical_memory"] = sizeText(*memory);
    if (!hardware.isEmpty()) profile["SPHardwareDataType"] = QJsonArray{hardware};

    QJsonArray items;
    for (const auto& d : devices) {
        if (!d.manufacturer && !d.type) continue;
        QJsonObject item;
        if (d.locator) item["_name"] = *d.locator;
        if (d.manufacturer) item["dimm_manufacturer"] = *d.manufacturer;
        if (d.type) item["dimm_type"] = *d.type;
        item["dimm_size"] = sizeText(d.size);
        items.append(item);
    }
    if (!items.isEmpty()) profile["SPMemoryDataType"] = QJsonArray{QJsonObject{{"_name", "memory"}, {"_items", items}}};
}

// "W x H @ R.RRHz" from the EDID's first detailed timing (the panel's native mode).
std::optional<QString> edidResolution(const std::string& edid)
{
    static const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    if (edid.size() < 72 || std::memcmp(edid.data(), header, sizeof header) != 0) return std::nullopt;
    const auto* d = reinterpret_cast<const unsigned char*>(edid.data()) + 54;
    const unsigned clock = d[0] | unsigned(d[1]) << 8;  // 10 kHz
    if (clock == 0) return std::nullopt;                 // a display descriptor, not a timing
    const unsigned hActive = d[2] | unsigned(d[4] & 0xF0) << 4, hBlank = d[3] | unsigned(d[4] & 0x0F) << 8;
    const unsigned vActive = d[5] | unsigned(d[7] & 0xF0) << 4, vBlank = d[6] | unsigned(d[7] & 0x0F) << 8;
    const double total = double(hActive + hBlank) * double(vActive + vBlank);
    if (total <= 0) return std::nullopt;
    return QStringLiteral("%1 x %2 @ %3Hz").arg(hActive).arg(vActive).arg(formatFixed(clock * 10000.0 / total, 2));
}

// "1920x1200" (the first listed mode) → "1920 x 1200".
std::optional<QString> firstMode(const SysFs& fs, const std::string& connector)
{
    auto modes = fs.readText(connector + "modes", 1 << 16);
    if (!modes) return std::nullopt;
    std::string_view first(*modes);
    first = first.substr(0, first.find('\n'));
    size_t x = first.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    std::string_view w = first.substr(0, x), h = first.substr(x + 1);
    h = h.substr(0, std::find_if(h.begin(), h.end(), [](char c) { return c < '0' || c > '9'; }) - h.begin());
    if (!allDigits(w) || !allDigits(h)) return std::nullopt;
    return QString::fromLatin1(w.data(), qsizetype(w.size())) + QStringLiteral(" x ") + QString::fromLatin1(h.data(), qsizetype(h.size()));
}

bool isInternalConnector(std::string_view name)
{
    size_t dash = name.find('-');
    if (name.substr(0, 4) != "card" || dash == std::string_view::npos || !allDigits(name.substr(4, dash - 4))) return false;
    std::string_view kind = name.substr(dash + 1);
    return kind.substr(0, 4) == "eDP-" || kind.substr(0, 5) == "LVDS-" || kind.substr(0, 4) == "DSI-";
}

void addDisplays(const SysFs& fs, QJsonObject& profile)
{
    QJsonArray panels;
    for (const auto& name : fs.list("/sys/class/drm")) {
        if (!isInternalConnector(name)) continue;
        const std::string base = "/sys/class/drm/" + name + "/";
        if (word(fs, base + "status") != QStringLiteral("connected")) continue;
        QJsonObject panel{{"_name", QString::fromStdString(name.substr(name.find('-') + 1))},
                          {"spdisplays_connection_type", "spdisplays_internal"}};
        if (auto pixels = firstMode(fs, base)) panel["_spdisplays_pixels"] = *pixels;
        if (auto edid = fs.readText(base + "edid", 1 << 16))
            if (auto resolution = edidResolution(*edid)) panel["_spdisplays_resolution"] = *resolution;
        panels.append(panel);
    }
    if (!panels.isEmpty()) profile["SPDisplaysDataType"] = QJsonArray{QJsonObject{{"spdisplays_ndrvs", panels}}};
}

void addNVMe(const SysFs& fs, QJsonObject& profile)
{
    for (const auto& name : fs.list("/sys/block")) {
        if (name.compare(0, 4, "nvme") != 0) continue;
        auto discard = fs.readUInt("/sys/block/" + name + "/queue/discard_max_bytes");
        if (!discard) continue;
        QJsonObject item{{"_name", QString::fromStdString(name)}, {"spnvme_trim_support", *discard > 0 ? "Yes" : "No"}};
        profile["SPNVMeDataType"] = QJsonArray{QJsonObject{{"_items", QJsonArray{item}}}};
        return;
    }
}

// PCI and SDIO devices state "0x8086"; USB devices state "8087" one folder up.
std::optional<std::pair<QString, QString>> wifiIds(const SysFs& fs, const std::string& device)
{
    auto vendor = word(fs, device + "vendor"), product = word(fs, device + "device");
    if (vendor && product) return std::make_pair(*vendor, *product);
    vendor = word(fs, device + "../idVendor");
    product = word(fs, device + "../idProduct");
    if (vendor && product) return std::make_pair(QStringLiteral("0x") + *vendor, QStringLiteral("0x") + *product);
    return std::nullopt;
}

void addAirPort(const SysFs& fs, const PhyModesQuery& phyModes, QJsonObject& profile)
{
    for (const auto& name : fs.list("/sys/class/net")) {
        const std::string base = "/sys/class/net/" + name + "/";
        if (!fs.isDirectory(base + "wireless") && !fs.exists(base + "phy80211")) continue;
        auto ids = wifiIds(fs, base + "device/");
        if (!ids) continue;
        QJsonObject card{{"_name", QString::fromStdString(name)},
                         {"spairport_wireless_card_type", QStringLiteral("Wi-Fi  (%1, %2)").arg(ids->first, ids->second)}};
        if (phyModes) {
            std::optional<uint32_t> wiphy;
            if (auto index = fs.readUInt(base + "phy80211/index"); index && *index <= UINT32_MAX) wiphy = uint32_t(*index);
            if (auto modes = phyModes(wiphy)) card["spairport_supported_phymodes"] = *modes;
        }
        profile["SPAirPortDataType"] = QJsonArray{QJsonObject{{"spairport_airport_interfaces", QJsonArray{card}}}};
        return;
    }
}

void addThunderbolt(const SysFs& fs, QJsonObject& profile)
{
    const std::string dir = "/sys/bus/thunderbolt/devices/";
    QJsonArray buses;
    for (const auto& domain : numbered(fs, dir, "domain")) {
        const std::string n = domain.substr(6);
        QJsonObject bus{{"_name", QString::fromStdString("thunderbolt_bus_" + n)}};
        // The host router's generation: 1 Thunderbolt 1, 2 Thunderbolt 2, 3 Thunderbolt 3, 4 USB4.
        const char* speed = nullptr;
        switch (fs.readInt(dir + n + "-0/generation").value_or(0)) {
        case 1: speed = "Up to 10 Gb/s"; break;
        case 2: speed = "Up to 20 Gb/s"; break;
        case 3: case 4: speed = "Up to 40 Gb/s"; break;
        default: break;
        }
        if (speed) bus["receptacle_1_tag"] = QJsonObject{{"current_speed_key", speed}};
        buses.append(bus);
    }
    if (!buses.isEmpty()) profile["SPThunderboltDataType"] = buses;
}

void addCameras(const SysFs& fs, QJsonObject& profile)
{
    QJsonArray cameras;
    for (const QString& name : linuxsys::inventory::cameraNames(fs)) cameras.append(QJsonObject{{"_name", name}});
    if (!cameras.isEmpty()) profile["SPCameraDataType"] = cameras;
}

void addBluetooth(const SysFs& fs, QJsonObject& profile)
{
    if (auto chipset = linuxsys::inventory::bluetoothChipset(fs))
        profile["SPBluetoothDataType"] = QJsonArray{QJsonObject{{"controller_properties", QJsonObject{{"controller_chipset", *chipset}}}}};
}

}  // namespace

QJsonObject buildSystemProfile(const platform::SysFs& fs, const PhyModesQuery& phyModes)
{
    QJsonObject profile;
    addHardwareAndMemory(fs, profile);
    addDisplays(fs, profile);
    addNVMe(fs, profile);
    addAirPort(fs, phyModes, profile);
    addThunderbolt(fs, profile);
    addCameras(fs, profile);
    addBluetooth(fs, profile);
    return profile;
}

std::optional<QVariantMap> nvmeControllerCharacteristics(const platform::SysFs& fs)
{
    // Makers whose controllers sit on their own flash; controller-only vendors say nothing about it.
    static const std::pair<const char*, const char*> makers[] = {
        {"0x144d", "Samsung"}, {"0x1c5c", "SK hynix"}, {"0x1344", "Micron"}, {"0x1e0f", "Kioxia"},
        {"0x1179", "Toshiba"}, {"0x15b7", "SanDisk"},  {"0x1e49", "YMTC"},
    };
    auto controllers = numbered(fs, "/sys/class/nvme", "nvme");
    if (controllers.empty()) return std::nullopt;
    auto vendor = word(fs, "/sys/class/nvme/" + controllers.front() + "/device/vendor");
    if (!vendor) return std::nullopt;
    for (const auto& [id, maker] : makers)
        if (vendor->compare(QLatin1String(id), Qt::CaseInsensitive) == 0) return QVariantMap{{"vendor-name", QString(maker)}};
    return std::nullopt;
}

}  // namespace linuxsys

void MacComponentInfo::loadSystemProfiler(MacComponentInfo& info, const platform::SysFs& fs, const PhyModesQuery& phyModes)
{
    applySystemProfiler(info, linuxsys::buildSystemProfile(fs, phyModes));
}

void MacComponentInfo::loadNVMeCharacteristics(MacComponentInfo& info, const platform::SysFs& fs)
{
    applyControllerCharacteristics(info, linuxsys::nvmeControllerCharacteristics(fs));
}

void MacComponentInfo::loadSmartBattery(MacComponentInfo& info, const platform::SysFs& fs)
{
    applySmartBattery(info, linuxsys::smartBatteryProperties(linuxsys::readPowerSupplies(fs)));
}
