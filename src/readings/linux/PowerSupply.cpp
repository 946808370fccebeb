#include "readings/linux/PowerSupply.h"

#include "platform/AbsentFolders.h"
#include "platform/Text.h"
#include "readings/AccessoryBattery.h"
#include "readings/Plausible.h"
#include "readings/PowerReading.h"
#include "readings/linux/KernelText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace linuxsys {

namespace {

const std::string kClass = "/sys/class/power_supply/";

// The largest figures a supply of a computer can report, well above any laptop, UPS or USB-PD source
// (a laptop battery holds under 100 Wh and draws under 300 W; USB-PD tops out at 48 V, 5 A): 10 kWh,
// 10 000 Ah, 10 kW, 1 000 A and 1 000 V, in the kernel's micro units. Beyond them a driver is broken,
// and sums and products of such figures stay far inside 64 bits.
constexpr int64_t maxEnergy = 10'000'000'000;     // µWh
constexpr int64_t maxCharge = 10'000'000'000;     // µAh
constexpr int64_t maxPower = 10'000'000'000;      // µW
constexpr int64_t maxCurrent = 1'000'000'000;     // µA
constexpr int64_t maxVoltage = 1'000'000'000;     // µV

// A number file whose figure lies in low … high; a figure outside what any supply could report is a
// broken driver's, absent like a missing file.
std::optional<int64_t> numberWithin(const platform::SysFs& fs, const std::string& path, int64_t low, int64_t high)
{
    auto v = fs.readInt(path);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

std::string word(const platform::SysFs& fs, const std::string& path)
{
    auto t = fs.readText(path, 4096);
    if (!t) return {};
    return std::string(platform::trimSpace(*t));
}

QString qWord(const std::string& w) { return QString::fromUtf8(w.data(), qsizetype(w.size())); }

std::optional<QString> text(const platform::SysFs& fs, const std::string& path)
{
    auto t = fs.readText(path, 4096);
    if (!t) return std::nullopt;
    return platform::utf8UpToNul(*t);
}

int64_t magnitude(int64_t v) { return v == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : std::llabs(v); }

// Drivers disagree on the sign of current and power (the ACPI driver reports magnitudes, the ABI
// asks for negative while discharging, a few report the inverse), so the status decides.
int64_t signedByStatus(int64_t v, const QString& status)
{
    if (status == QLatin1String("Discharging")) return -magnitude(v);
    if (status == QLatin1String("Charging")) return magnitude(v);
    return v;
}

// Micro units to milli units, half away from zero (rounded without adding, so no value overflows).
int64_t milli(int64_t micro)
{
    const int64_t m = magnitude(micro);
    const int64_t rounded = m / 1000 + (m % 1000 >= 500 ? 1 : 0);
    return micro < 0 ? -rounded : rounded;
}

std::optional<int64_t> roundedInt(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return std::nullopt;
    return std::llround(v);
}

// Capacity in mAh: charge counters are already in µAh; energy counters go through the design voltage.
std::optional<int64_t> milliampHours(const PowerSupply& b, std::optional<int64_t> charge, std::optional<int64_t> energy)
{
    if (charge) return milli(*charge);
    if (energy && b.voltageMinDesign && *b.voltageMinDesign > 0)
        return roundedInt(double(*energy) / double(*b.voltageMinDesign) * 1000.0);
    return std::nullopt;
}

std::optional<int64_t> minutesFromSeconds(std::optional<int64_t> seconds)
{
    if (!seconds || *seconds < 0) return std::nullopt;
    return *seconds / 60;
}

// Minutes until `amount` (µWh or µAh) is used up at the present rate, when the battery reports one.
int64_t minutesAtRate(const PowerSupply& b, std::optional<int64_t> energy, std::optional<int64_t> charge)
{
    std::optional<double> hours;
    if (energy && b.powerNow && *b.powerNow != 0) hours = double(*energy) / double(magnitude(*b.powerNow));
    else if (charge && b.currentNow && *b.currentNow != 0) hours = double(*charge) / double(magnitude(*b.currentNow));
    if (!hours || *hours < 0) return -1;
    auto m = roundedInt(std::floor(*hours * 60.0));
    return m ? *m : -1;
}

std::optional<int64_t> difference(std::optional<int64_t> full, std::optional<int64_t> now)
{
    int64_t d = 0;
    if (!full || !now || __builtin_sub_overflow(*full, *now, &d)) return std::nullopt;
    return std::max<int64_t>(0, d);
}

int64_t timeToEmpty(const PowerSupply& b)
{
    if (auto m = minutesFromSeconds(b.timeToEmpty)) return *m;
    if (b.status != QLatin1String("Discharging")) return -1;
    return minutesAtRate(b, b.energyNow, b.chargeNow);
}

int64_t timeToFull(const PowerSupply& b)
{
    if (auto m = minutesFromSeconds(b.timeToFull)) return *m;
    if (b.status != QLatin1String("Charging")) return -1;
    return minutesAtRate(b, difference(b.energyFull, b.energyNow), difference(b.chargeFull, b.chargeNow));
}

const PowerSupply* internalBattery(const std::vector<PowerSupply>& supplies)
{
    for (const auto& s : supplies)
        if (s.isInternalBattery()) return &s;
    return nullptr;
}

// On external power: an online mains or USB input; a machine that lists no input at all is judged
// by its battery's status.
bool externalConnected(const std::vector<PowerSupply>& supplies, const PowerSupply* battery)
{
    bool anyAdapter = false;
    for (const auto& s : supplies) {
        if (!s.isAdapter()) continue;
        anyAdapter = true;
        if (s.online.value_or(0) != 0) return true;
    }
    if (anyAdapter || !battery) return false;
    return battery->status == QLatin1String("Charging") || battery->status == QLatin1String("Full")
        || battery->status == QLatin1String("Not charging");
}

std::optional<int64_t> ratedWatts(const PowerSupply& s)
{
    if (!s.voltageMax || !s.currentMax || *s.voltageMax <= 0 || *s.currentMax <= 0) return std::nullopt;
    return roundedInt(double(*s.voltageMax) * double(*s.currentMax) / 1e12);
}

// The adapter the details come from: the first online input that states its rating (USB-PD does,
// a mains supply does not), else the first online input.
QVariantMap adapterDetails(const std::vector<PowerSupply>& supplies)
{
    const PowerSupply* chosen = nullptr;
    for (const auto& s : supplies) {
        if (!s.isAdapter() || s.online.value_or(0) == 0) continue;
        if (ratedWatts(s)) { chosen = &s; break; }
        if (!chosen) chosen = &s;
    }
    QVariantMap details;
    if (!chosen) return details;
    if (auto w = ratedWatts(*chosen)) details.insert("Watts", qlonglong(*w));
    if (chosen->modelName) details.insert("Name", *chosen->modelName);
    return details;
}

// A battery's amount in µWh: its energy counter, else its charge through the design voltage.
std::optional<int64_t> energyOf(const PowerSupply& b, std::optional<int64_t> energy, std::optional<int64_t> charge)
{
    if (energy) return energy;
    if (charge && b.voltageMinDesign && *b.voltageMinDesign > 0)
        return roundedInt(double(*charge) * double(*b.voltageMinDesign) / 1e6);
    return std::nullopt;
}

// A battery's rate in µW (magnitude), from power or current × voltage.
std::optional<int64_t> powerOf(const PowerSupply& b)
{
    if (b.powerNow) return magnitude(*b.powerNow);
    if (b.currentNow && b.voltageNow) return roundedInt(double(magnitude(*b.currentNow)) * double(magnitude(*b.voltageNow)) / 1e6);
    return std::nullopt;
}

// A battery's rate in µA (magnitude), from current or power ÷ voltage.
std::optional<int64_t> currentOf(const PowerSupply& b)
{
    if (b.currentNow) return magnitude(*b.currentNow);
    if (b.powerNow && b.voltageNow && *b.voltageNow != 0)
        return roundedInt(double(magnitude(*b.powerNow)) / double(magnitude(*b.voltageNow)) * 1e6);
    return std::nullopt;
}

// The sum of one value over the batteries; absent when any battery lacks it.
template <typename F>
std::optional<int64_t> sumAll(const std::vector<const PowerSupply*>& batteries, F value)
{
    int64_t total = 0;
    for (const PowerSupply* b : batteries) {
        std::optional<int64_t> v = value(*b);
        if (!v || __builtin_add_overflow(total, *v, &total)) return std::nullopt;
    }
    return total;
}

// The sum over the batteries that report the value; absent when none does, or when it overflows.
template <typename F>
std::optional<int64_t> sumAny(const std::vector<const PowerSupply*>& batteries, F value)
{
    std::optional<int64_t> total;
    for (const PowerSupply* b : batteries) {
        auto v = value(*b);
        if (!v) continue;
        int64_t sum = 0;
        if (__builtin_add_overflow(total.value_or(0), *v, &sum)) return std::nullopt;
        total = sum;
    }
    return total;
}

}  // namespace

std::vector<PowerSupply> combineInternalBatteries(const std::vector<PowerSupply>& supplies)
{
    std::vector<const PowerSupply*> batteries;
    for (const auto& s : supplies)
        if (s.isInternalBattery()) batteries.push_back(&s);
    if (batteries.size() < 2) return supplies;

    PowerSupply m = *batteries.front();
    m.capacity.reset();  // the level comes from the summed amounts
    m.timeToEmpty.reset();
    m.timeToFull.reset();
    auto energyNow = sumAll(batteries, [](const PowerSupply& b) { return energyOf(b, b.energyNow, b.chargeNow); });
    auto energyFull = sumAll(batteries, [](const PowerSupply& b) { return energyOf(b, b.energyFull, b.chargeFull); });
    auto chargeNow = sumAll(batteries, [](const PowerSupply& b) { return b.chargeNow; });
    auto chargeFull = sumAll(batteries, [](const PowerSupply& b) { return b.chargeFull; });
    if (energyNow && energyFull) {
        m.energyNow = energyNow;
        m.energyFull = energyFull;
        m.energyFullDesign = sumAll(batteries, [](const PowerSupply& b) { return energyOf(b, b.energyFullDesign, b.chargeFullDesign); });
        m.chargeNow.reset();
        m.chargeFull.reset();
        m.chargeFullDesign.reset();
        m.powerNow = sumAny(batteries, powerOf);
        m.currentNow.reset();
        // Capacities in mAh go through one design voltage; the first battery's may be missing.
        if (!m.voltageMinDesign)
            for (const PowerSupply* b : batteries)
                if (b->voltageMinDesign) { m.voltageMinDesign = b->voltageMinDesign; break; }
    } else if (chargeNow && chargeFull) {
        m.chargeNow = chargeNow;
        m.chargeFull = chargeFull;
        m.chargeFullDesign = sumAll(batteries, [](const PowerSupply& b) { return b.chargeFullDesign; });
        m.energyNow.reset();
        m.energyFull.reset();
        m.energyFullDesign.reset();
        m.currentNow = sumAny(batteries, currentOf);
        m.powerNow.reset();
    } else {
        return supplies;  // amounts that can't be added up: the first battery stands for all
    }
    auto anyStatus = [&](const char* status) {
        return std::any_of(batteries.begin(), batteries.end(), [&](const PowerSupply* b) { return b->status == QLatin1String(status); });
    };
    if (anyStatus("Charging")) m.status = QStringLiteral("Charging");
    else if (anyStatus("Discharging")) m.status = QStringLiteral("Discharging");
    else if (std::all_of(batteries.begin(), batteries.end(), [](const PowerSupply* b) { return b->status == QLatin1String("Full"); }))
        m.status = QStringLiteral("Full");

    std::vector<PowerSupply> out;
    out.reserve(supplies.size() - batteries.size() + 1);
    bool placed = false;
    for (const auto& s : supplies) {
        if (!s.isInternalBattery()) out.push_back(s);
        else if (!placed) { out.push_back(m); placed = true; }
    }
    return out;
}

bool PowerSupply::isInternalBattery() const
{
    return type == QLatin1String("Battery") && !isPeripheral() && present.value_or(1) != 0;
}

bool PowerSupply::isAdapter() const
{
    return !isPeripheral() && (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB")));
}

std::vector<SupplyEntry> listPowerSupplies(const platform::SysFs& fs)
{
    std::vector<SupplyEntry> out;
    for (const auto& name : platform::listUnlessAbsent(fs, kClass)) {
        const std::string folder = kClass + name;
        if (!fs.isDirectory(folder)) continue;
        // The scope first: a peripheral's other attributes may wake it.
        std::string scope = word(fs, folder + "/scope");
        std::string type = word(fs, folder + "/type");
        out.push_back(SupplyEntry{name, folder, std::move(type), std::move(scope)});
    }
    return out;
}

std::vector<PowerSupply> readPowerSupplies(const platform::SysFs& fs)
{
    std::vector<PowerSupply> out;
    for (const SupplyEntry& entry : listPowerSupplies(fs)) {
        const std::string base = entry.folder + "/";
        auto num = [&](const char* attr) { return fs.readInt(base + attr); };
        auto within = [&](const char* attr, int64_t low, int64_t high) { return numberWithin(fs, base + attr, low, high); };
        PowerSupply s;
        s.name = qWord(entry.name);
        s.scope = qWord(entry.scope);
        s.type = qWord(entry.type);
        // The machine's readings never use a peripheral's attributes.
        if (s.isPeripheral()) {
            out.push_back(std::move(s));
            continue;
        }
        s.status = qWord(word(fs, base + "status"));
        s.present = num("present");
        s.online = num("online");
        s.capacity = within("capacity", 0, 100);
        s.energyNow = within("energy_now", 0, maxEnergy);
        s.energyFull = within("energy_full", 0, maxEnergy);
        s.energyFullDesign = within("energy_full_design", 0, maxEnergy);
        s.chargeNow = within("charge_now", 0, maxCharge);
        s.chargeFull = within("charge_full", 0, maxCharge);
        s.chargeFullDesign = within("charge_full_design", 0, maxCharge);
        s.powerNow = within("power_now", -maxPower, maxPower);
        s.currentNow = within("current_now", -maxCurrent, maxCurrent);
        s.voltageNow = within("voltage_now", -maxVoltage, maxVoltage);
        s.voltageMinDesign = within("voltage_min_design", 0, maxVoltage);
        s.voltageMax = within("voltage_max", 0, maxVoltage);
        s.currentMax = within("current_max", 0, maxCurrent);
        s.timeToEmpty = num("time_to_empty_now");
        s.timeToFull = num("time_to_full_now");
        s.cycleCount = within("cycle_count", 0, readings::mostCycles);
        s.manufacturer = text(fs, base + "manufacturer");
        s.modelName = text(fs, base + "model_name");
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<QVariantMap> smartBatteryProperties(const std::vector<PowerSupply>& separate)
{
    const std::vector<PowerSupply> supplies = combineInternalBatteries(separate);
    const PowerSupply* b = internalBattery(supplies);
    if (!b) return std::nullopt;
    QVariantMap p;
    const bool external = externalConnected(supplies, b);
    p.insert("ExternalConnected", external);
    if (b->voltageNow) p.insert("Voltage", qlonglong(milli(*b->voltageNow)));
    if (b->currentNow) p.insert("InstantAmperage", qlonglong(milli(signedByStatus(*b->currentNow, b->status))));
    else if (b->powerNow) p.insert("BatteryPower", qlonglong(milli(signedByStatus(*b->powerNow, b->status))));
    if (b->cycleCount) p.insert("CycleCount", qlonglong(*b->cycleCount));
    if (auto design = milliampHours(*b, b->chargeFullDesign, b->energyFullDesign)) p.insert("DesignCapacity", qlonglong(*design));
    if (auto full = milliampHours(*b, b->chargeFull, b->energyFull)) p.insert("AppleRawMaxCapacity", qlonglong(*full));
    if (external) p.insert("AdapterDetails", adapterDetails(supplies));
    // On PCs the model name is a part number; only a fuel-gauge driver names its chip there.
    if (b->modelName && platform::trimBlanks(*b->modelName).startsWith(QLatin1String("bq"), Qt::CaseInsensitive))
        p.insert("DeviceName", *b->modelName);
    if (b->manufacturer) p.insert("Manufacturer", *b->manufacturer);
    return p;
}

QVariantList powerSourceDescriptions(const std::vector<PowerSupply>& separate)
{
    const std::vector<PowerSupply> supplies = combineInternalBatteries(separate);
    QVariantList out;
    const PowerSupply* first = internalBattery(supplies);
    const bool external = externalConnected(supplies, first);
    for (const auto& b : supplies) {
        if (!b.isInternalBattery()) continue;
        QVariantMap d;
        d.insert("Type", QStringLiteral("InternalBattery"));
        if (b.capacity) {
            d.insert("Current Capacity", qlonglong(*b.capacity));
            d.insert("Max Capacity", qlonglong(100));
        } else if (b.energyNow && b.energyFull) {
            d.insert("Current Capacity", qlonglong(*b.energyNow));
            d.insert("Max Capacity", qlonglong(*b.energyFull));
        } else if (b.chargeNow && b.chargeFull) {
            d.insert("Current Capacity", qlonglong(*b.chargeNow));
            d.insert("Max Capacity", qlonglong(*b.chargeFull));
        }
        d.insert("Is Charging", b.status == QLatin1String("Charging"));
        d.insert("Power Source State", external ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));
        d.insert("Time to Full Charge", qlonglong(timeToFull(b)));
        d.insert("Time to Empty", qlonglong(timeToEmpty(b)));
        out.push_back(d);
    }
    return out;
}

}  // namespace linuxsys

namespace {

QString blankTrimmed(std::string_view text) { return platform::trimBlanks(platform::utf8UpToNul(text)); }

// The HID device's own name, from the uevent of the device the supply belongs to. Game-controller
// drivers state no model name; the name the controller gives itself is there.
QString hidName(const platform::SysFs& fs, const std::string& supplyDir)
{
    auto uevent = fs.readText(supplyDir + "device/uevent", 16 * 1024);
    auto name = uevent ? linuxsys::procfs::equalsField(*uevent, "HID_NAME") : std::nullopt;
    return name ? blankTrimmed(*name) : QString();
}

}  // namespace

std::vector<AccessoryBattery> AccessoryBattery::readPowerSupplies(const platform::SysFs& fs)
{
    std::vector<AccessoryBattery> out;
    // The machine's own batteries and chargers are of scope System or have none.
    for (const linuxsys::SupplyEntry& supply : linuxsys::listPowerSupplies(fs)) {
        if (!supply.isPeripheral()) continue;
        const std::string dir = supply.folder + "/";
        auto capacity = linuxsys::numberWithin(fs, dir + "capacity", 0, 100);
        if (!capacity) continue;
        auto model = fs.readText(dir + "model_name", 1024);
        QString name = model ? blankTrimmed(*model) : QString();
        if (name.isEmpty()) name = hidName(fs, dir);
        if (name.isEmpty() || holdsName(out, name)) continue;
        out.push_back(AccessoryBattery{name, kindFromName(name), {Part{std::nullopt, double(*capacity) / 100.0}}});
    }
    return out;
}

std::optional<MacPowerReading> MacPowerReading::read(const platform::SysFs& fs)
{
    return fromService(linuxsys::smartBatteryProperties(linuxsys::readPowerSupplies(fs)));
}

std::optional<MacBatteryReading> MacBatteryReading::read(const platform::SysFs& fs)
{
    auto supplies = linuxsys::readPowerSupplies(fs);
    return fromSources(linuxsys::powerSourceDescriptions(supplies), linuxsys::smartBatteryProperties(supplies));
}
