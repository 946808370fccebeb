#include "readings/linux/SmcSysfs.h"

#include "platform/Text.h"
#include "readings/linux/PowerSupply.h"
#include "readings/linux/SysDevices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace linuxsys {

using smc::Backend;
using smc::KeyInfo;
using smc::packKey;

namespace {

// Fan keys are "F", the index and a two-letter suffix cut to four characters: beyond ten fans the
// suffixes would collide.
constexpr size_t maxFans = 10;
// Two base-36 digits after the class prefix.
constexpr size_t maxKeysPerClass = 36 * 36;

// One key of the table: a fixed value, or a decimal number in a sysfs file scaled to °C or rpm.
struct TableKey {
    uint32_t name = 0;
    uint32_t type = 0;
    std::vector<uint8_t> fixed;
    std::string file;
    double scale = 1;
    std::vector<std::string> powerStates;  // runtime state files of the device and its parents
};

class KeyTable : public Backend {
public:
    KeyTable(platform::SysFs fs, std::vector<TableKey> keys) : fs_(std::move(fs)), keys_(std::move(keys))
    {
        std::sort(keys_.begin(), keys_.end(), [](const TableKey& a, const TableKey& b) { return a.name < b.name; });
    }

    std::optional<KeyInfo> keyInfo(uint32_t key) override
    {
        const TableKey* k = find(key);
        if (!k) return std::nullopt;
        return KeyInfo{k->file.empty() ? uint32_t(k->fixed.size()) : 4u, k->type, 0};
    }

    bool readBytes(uint32_t key, uint32_t dataSize, std::array<uint8_t, 32>& bytes) override
    {
        const TableKey* k = find(key);
        if (!k) return false;
        std::vector<uint8_t> value = k->fixed;
        if (!k->file.empty()) {
            if (asleep(*k)) return false;
            auto raw = fs_.readInt(k->file);
            if (!raw) return false;
            // Below absolute zero, or past a million (°C or rpm; fans turn under 30 000 rpm), a figure
            // is a broken driver's: the key is unreadable, like a missing file.
            const double scaled = double(*raw) * k->scale;
            if (!(scaled >= -273.15 && scaled <= 1e6)) return false;
            const float f = float(scaled);
            value.resize(4);
            std::memcpy(value.data(), &f, 4);
        }
        std::copy_n(value.begin(), std::min({value.size(), size_t(dataSize), bytes.size()}), bytes.begin());
        return true;
    }

    std::optional<uint32_t> keyAtIndex(uint32_t index) override
    {
        if (index >= keys_.size()) return std::nullopt;
        return keys_[index].name;
    }

private:
    const TableKey* find(uint32_t key) const
    {
        auto it = std::lower_bound(keys_.begin(), keys_.end(), key,
                                   [](const TableKey& k, uint32_t name) { return k.name < name; });
        return it != keys_.end() && it->name == key ? &*it : nullptr;
    }

    // Reading a sensor of a suspended device would wake it (a discrete GPU, a drive).
    bool asleep(const TableKey& k) const
    {
        return std::any_of(k.powerStates.begin(), k.powerStates.end(),
                           [&](const std::string& p) { return fs_.readText(p, 64) == "suspended"; });
    }

    platform::SysFs fs_;
    std::vector<TableKey> keys_;
};

// Collects temperatures and fans, then adds "FNum" and "#KEY".
class TableBuilder {
public:
    explicit TableBuilder(const platform::SysFs& fs) : fs_(fs) {}

    // A key name that is already in the table is left out.
    void addTemperature(const std::string& name, std::string file, double scale, std::vector<std::string> power)
    {
        if (name.size() != 4 || !names_.insert(name).second) return;
        keys_.push_back(TableKey{packKey(name), packKey("flt "), {}, std::move(file), scale, std::move(power)});
        hasSensor_ = true;
    }

    // The next class key such as "Tp0a"; empty when the class is full.
    std::string nextName(const std::string& prefix)
    {
        static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        size_t& n = perClass_[prefix];
        if (n >= maxKeysPerClass) return {};
        std::string name = prefix + digits[n / 36] + digits[n % 36];
        ++n;
        return name;
    }

    // A fan from its folder and number ("fan<n>_input"); minimum and maximum only when reported.
    void addFan(const std::string& folder, int n, const std::vector<std::string>& power, bool speedRange = true)
    {
        if (fans_ >= maxFans) return;
        std::string id = "F";  // appended, not "F" + …: GCC 12 at -O3 warns falsely on that form
        id += std::to_string(fans_);
        const std::string base = folder + "/fan" + std::to_string(n);
        keys_.push_back(TableKey{packKey(id + "Ac"), packKey("flt "), {}, base + "_input", 1, power});
        if (speedRange && fs_.exists(base + "_min"))
            keys_.push_back(TableKey{packKey(id + "Mn"), packKey("flt "), {}, base + "_min", 1, power});
        if (speedRange && fs_.exists(base + "_max"))
            keys_.push_back(TableKey{packKey(id + "Mx"), packKey("flt "), {}, base + "_max", 1, power});
        ++fans_;
        hasSensor_ = true;
    }

    std::unique_ptr<Backend> finish()
    {
        if (!hasSensor_) return nullptr;
        keys_.push_back(TableKey{packKey("FNum"), packKey("ui8 "), {uint8_t(fans_)}, {}, 1, {}});
        const auto n = uint32_t(keys_.size() + 1);
        keys_.push_back(TableKey{packKey("#KEY"), packKey("ui32"),
                                 {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}, {}, 1, {}});
        return std::make_unique<KeyTable>(fs_, std::move(keys_));
    }

private:
    const platform::SysFs& fs_;
    std::vector<TableKey> keys_;
    std::set<std::string> names_;
    std::map<std::string, size_t> perClass_;
    size_t fans_ = 0;
    bool hasSensor_ = false;
};

// "hwmon<n>" folders in the order of n (a plain sort puts hwmon10 before hwmon2).
std::vector<std::string> hwmonFolders(const platform::SysFs& fs)
{
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const auto& name : fs.list("/sys/class/hwmon")) {
        if (name.rfind("hwmon", 0) != 0) continue;
        if (auto n = platform::parseUInt(std::string_view(name).substr(5))) found.emplace_back(*n, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back("/sys/class/hwmon/" + f.second);
    return out;
}

// Drivers keep their attributes in the hwmon folder or, the older way, in the device folder.
std::vector<std::string> attributeFolders(const std::string& hwmon)
{
    return {hwmon, hwmon + "/device"};
}

std::optional<std::string> deviceName(const platform::SysFs& fs, const std::string& hwmon)
{
    for (const auto& folder : attributeFolders(hwmon))
        if (auto n = fs.readText(folder + "/name", 256)) return std::string(platform::trimSpace(*n));
    return std::nullopt;
}

// The numbers n of files "<prefix><n><suffix>" in a folder, ascending.
std::vector<int> numberedFiles(const platform::SysFs& fs, const std::string& folder, std::string_view prefix,
                               std::string_view suffix)
{
    std::vector<int> out;
    for (const auto& name : fs.list(folder)) {
        std::string_view v(name);
        if (v.size() <= prefix.size() + suffix.size() || !v.starts_with(prefix) || !v.ends_with(suffix)) continue;
        auto n = platform::parseUInt(v.substr(prefix.size(), v.size() - prefix.size() - suffix.size()));
        if (n && *n < 100000 && std::isdigit(uint8_t(v[prefix.size()]))) out.push_back(int(*n));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The runtime power state files of a device and of every parent it hangs from.
std::vector<std::string> powerStates(const platform::SysFs& fs, const std::string& folder)
{
    std::vector<std::string> chain = deviceAndParents(fs, folder + "/device");
    if (chain.empty()) chain = deviceAndParents(fs, folder);
    std::vector<std::string> out;
    for (const std::string& p : chain) {
        const std::string state = p + "/power/runtime_status";
        if (fs.exists(state)) out.push_back(state);
    }
    return out;
}

// Intel Macs name processor sensors "TC…" and graphics "TG…"; the reader groups "Tp…" and "Tg…".
// Their own "Tp…" keys are power-supply sensors and are left out.
std::optional<std::string> appleKeyName(std::string_view label)
{
    if (label.size() != 4 || label[0] != 'T') return std::nullopt;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return c >= 0x20 && c <= 0x7e; })) return std::nullopt;
    if (label.starts_with("Tp")) return std::nullopt;
    if (label.starts_with("TC")) return "Tp" + std::string(label.substr(2));
    if (label.starts_with("TG")) return "Tg" + std::string(label.substr(2));
    return std::string(label);
}

enum class SensorClass { none, cpu, gpu, drive };

SensorClass classOf(const std::string& driver)
{
    static const std::map<std::string, SensorClass> classes{
        {"coretemp", SensorClass::cpu}, {"k10temp", SensorClass::cpu},   {"zenpower", SensorClass::cpu},
        {"amdgpu", SensorClass::gpu},   {"radeon", SensorClass::gpu},    {"nouveau", SensorClass::gpu},
        {"xe", SensorClass::gpu},
        {"nvme", SensorClass::drive},   {"drivetemp", SensorClass::drive},
    };
    auto it = classes.find(driver);
    return it == classes.end() ? SensorClass::none : it->second;
}

const char* prefixOf(SensorClass c)
{
    switch (c) {
    case SensorClass::cpu: return "Tp";
    case SensorClass::gpu: return "Tg";
    case SensorClass::drive: return "TH";
    case SensorClass::none: break;
    }
    return "";
}

}  // namespace

std::unique_ptr<Backend> openAppleSmc(const platform::SysFs& fs)
{
    for (const auto& hwmon : hwmonFolders(fs)) {
        if (deviceName(fs, hwmon) != "applesmc") continue;
        TableBuilder table(fs);
        const auto power = powerStates(fs, hwmon);
        for (const auto& folder : attributeFolders(hwmon)) {
            for (int n : numberedFiles(fs, folder, "temp", "_input")) {
                const std::string base = folder + "/temp" + std::to_string(n);
                auto label = fs.readText(base + "_label", 64);
                if (!label) continue;
                if (auto name = appleKeyName(*label)) table.addTemperature(*name, base + "_input", 0.001, power);
            }
            for (int n : numberedFiles(fs, folder, "fan", "_input")) table.addFan(folder, n, power);
        }
        return table.finish();
    }
    return nullptr;
}

namespace {

// A SATA disk that spins: reading its temperature every few seconds keeps it from spinning down, and
// it is no SSD.
bool isSpinningDisk(const platform::SysFs& fs, const std::string& hwmon)
{
    for (const auto& block : fs.list(hwmon + "/device/block"))
        if (fs.readInt(hwmon + "/device/block/" + block + "/queue/rotational") == 1) return true;
    return false;
}

// Super-I/O chips list every header of the board, connected or not.
bool isSuperIo(const std::string& driver)
{
    for (const char* prefix : {"nct6", "nct7", "it87", "it86", "w83", "f71", "sch5", "asus"})
        if (driver.starts_with(prefix) && driver != "asus_wmi_sensors") return true;
    return false;
}

// Drivers whose fan minimum and maximum are speeds (others hold alarm limits there).
bool hasSpeedRange(const std::string& driver) { return driver == "thinkpad" || driver == "amdgpu"; }

// The temperature inputs of a driver that stand for its part.
std::vector<int> partTemperatures(const platform::SysFs& fs, const std::string& folder, const std::string& driver)
{
    std::vector<int> all = numberedFiles(fs, folder, "temp", "_input");
    auto label = [&](int n) {
        auto t = fs.readText(folder + "/temp" + std::to_string(n) + "_label", 64);
        return t ? std::string(platform::trimSpace(*t)) : std::string();
    };
    if (driver == "nvme") {
        // The composite is the drive's own figure; the other sensors sit beside it.
        for (int n : all)
            if (label(n) == "Composite") return {n};
        return all.empty() ? all : std::vector<int>{all.front()};
    }
    if (driver == "k10temp") {
        // Tctl carries a fan-control offset on some processors; the die and chiplet readings don't.
        std::vector<int> dies;
        for (int n : all) {
            std::string l = label(n);
            if (l == "Tdie" || l.starts_with("Tccd")) dies.push_back(n);
        }
        if (!dies.empty()) return dies;
    }
    return all;
}

}  // namespace

std::unique_ptr<Backend> openHwmon(const platform::SysFs& fs)
{
    TableBuilder table(fs);
    for (const auto& hwmon : hwmonFolders(fs)) {
        const std::string driver = deviceName(fs, hwmon).value_or(std::string());
        auto cls = classOf(driver);
        if (driver == "drivetemp" && isSpinningDisk(fs, hwmon)) cls = SensorClass::none;
        const auto power = powerStates(fs, hwmon);
        for (const auto& folder : attributeFolders(hwmon)) {
            if (cls != SensorClass::none) {
                for (int n : partTemperatures(fs, folder, driver)) {
                    const std::string name = table.nextName(prefixOf(cls));
                    if (name.empty()) break;
                    table.addTemperature(name, folder + "/temp" + std::to_string(n) + "_input", 0.001, power);
                }
            }
            for (int n : numberedFiles(fs, folder, "fan", "_input")) {
                if (isSuperIo(driver) && fs.readInt(folder + "/fan" + std::to_string(n) + "_input").value_or(0) == 0) continue;
                table.addFan(folder, n, power, hasSpeedRange(driver));
            }
        }
    }
    // Batteries of the system only; a mouse or headset battery has the scope "Device".
    for (const SupplyEntry& supply : listPowerSupplies(fs)) {
        if (supply.isPeripheral() || supply.type != "Battery") continue;
        if (!fs.exists(supply.folder + "/temp")) continue;
        const std::string name = table.nextName("TB");
        if (name.empty()) break;
        table.addTemperature(name, supply.folder + "/temp", 0.1, powerStates(fs, supply.folder));
    }
    return table.finish();
}

std::unique_ptr<Backend> openSysfs(const platform::SysFs& fs)
{
    if (auto apple = openAppleSmc(fs)) return apple;
    return openHwmon(fs);
}

}  // namespace linuxsys
