#include "readings/PowerReading.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct SupplyCase {
    const char* name;
    const char* fixture;  // a tree under fixtures/power, or "" for a machine without supplies
    Files changes;        // files under sys/class/power_supply written over the fixture's
    std::optional<MacPowerReading> power;
    std::optional<MacBatteryReading> battery;
};

MacPowerReading power(std::optional<double> load, std::optional<double> battery, std::optional<int64_t> watts = std::nullopt)
{
    MacPowerReading r;
    r.systemLoad = load;
    r.battery = battery;
    r.adapterWatts = watts;
    return r;
}

MacBatteryReading battery(double level, bool charging, bool plugged, std::optional<int64_t> minutes,
                          std::optional<int64_t> cycles, std::optional<double> health)
{
    return MacBatteryReading{level, charging, plugged, minutes, cycles, health};
}

// The fixture copied to a fresh folder with the case's files written over it.
std::string machine(const SupplyCase& c)
{
    static int serial = 0;
    fs::path root = fs::path(testenv::scratchDir().toStdString()) / ("power-" + std::to_string(++serial));
    fs::create_directories(root);
    if (*c.fixture) fs::copy(fs::path(testenv::fixtures().toStdString()) / "power" / c.fixture, root, fs::copy_options::recursive);
    for (const auto& [file, content] : c.changes) {
        fs::path p = root / "sys/class/power_supply" / file;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << content << '\n';
    }
    return root.string();
}

class PowerSupplies : public testing::TestWithParam<SupplyCase> {};

TEST_P(PowerSupplies, GiveBothReadings)
{
    platform::SysFs root(machine(GetParam()));
    EXPECT_EQ(MacPowerReading::read(root), GetParam().power);
    EXPECT_EQ(MacBatteryReading::read(root), GetParam().battery);
}

// Energy capacities become mAh through the design voltage: 48 and 50 Wh at 15.4 V.
const double kThinkPadHealth = 3117.0 / 3247.0;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PowerSupplies,
    testing::Values(
        // ACPI energy battery: unsigned power_now, no current_now; 30 Wh left at 12.345 W.
        SupplyCase{"EnergyBatteryDischarging", "thinkpad-discharging", {},
                   power(12.3, -12.3), battery(0.62, false, false, 145, 212, kThinkPadHealth)},
        SupplyCase{"HalfTenthRoundsAway", "thinkpad-discharging", {{"BAT0/power_now", "12350000"}},
                   power(12.4, -12.4), battery(0.62, false, false, 145, 212, kThinkPadHealth)},
        SupplyCase{"KernelTimeToEmpty", "thinkpad-discharging", {{"BAT0/time_to_empty_now", "5400"}},
                   power(12.3, -12.3), battery(0.62, false, false, 90, 212, kThinkPadHealth)},
        SupplyCase{"ChargeBatterySignedCurrent", "charge-signed", {},
                   power(18.0, -18.0), battery(0.5, false, false, 96, 87, 0.96)},
        SupplyCase{"UnsignedCurrentWhileDischarging", "charge-signed", {{"BAT1/current_now", "1500000"}},
                   power(18.0, -18.0), battery(0.5, false, false, 96, 87, 0.96)},
        // Some drivers report the inverse sign: the status decides.
        SupplyCase{"InverseSignWhileCharging", "charge-signed",
                   {{"BAT1/status", "Charging"}, {"ADP1/online", "1"}},
                   power(std::nullopt, 18.0), battery(0.5, true, true, 96, 87, 0.96)},
        SupplyCase{"HealthHeldAtOne", "charge-signed", {{"BAT1/charge_full", "5200000"}},
                   power(18.0, -18.0), battery(0.5, false, false, 96, 87, 1.0)},
        SupplyCase{"ZeroDesignCapacity", "charge-signed", {{"BAT1/charge_full_design", "0"}},
                   power(18.0, -18.0), battery(0.5, false, false, 96, 87, std::nullopt)},
        // Mains online and a 20 V × 3.25 A USB-PD source; the mouse's battery is not the machine's.
        SupplyCase{"MainsAndUsbPd", "usbpd-charging", {},
                   power(std::nullopt, 20.0, 65), battery(0.65, true, true, 60, 5, 1.0)},
        // A second, idle battery: 40 of 68 Wh left at 12.345 W; 68 and 74 Wh at 15.4 V.
        SupplyCase{"TwoBatteriesReadAsOne", "two-batteries", {},
                   power(12.3, -12.3), battery(40.0 / 68.0, false, false, 194, 212, 4416.0 / 4805.0)},
        SupplyCase{"EitherBatteryCharging", "two-batteries", {{"BAT1/status", "Charging"}, {"BAT1/power_now", "5000000"}, {"BAT0/status", "Not charging"}, {"BAT0/power_now", "0"}, {"AC/online", "1"}},
                   power(std::nullopt, 5.0), battery(40.0 / 68.0, true, true, 336, 212, 4416.0 / 4805.0)},
        SupplyCase{"SecondBayEmpty", "two-batteries", {{"BAT1/present", "0"}},
                   power(12.3, -12.3), battery(0.62, false, false, 145, 212, kThinkPadHealth)},
        // Figures no supply can report are a broken driver's: absent, never summed or wrapped.
        SupplyCase{"PowerPastAnyBatteryIsAbsent", "thinkpad-discharging", {{"BAT0/power_now", "9223372036854775807"}},
                   std::nullopt, battery(0.62, false, false, std::nullopt, 212, kThinkPadHealth)},
        SupplyCase{"NegativeCapacityIsAbsent", "thinkpad-discharging", {{"BAT0/capacity", "-1"}},
                   power(12.3, -12.3), battery(0.625, false, false, 145, 212, kThinkPadHealth)},
        SupplyCase{"EnergyPastAnyBatteryIsAbsent", "two-batteries", {{"BAT1/energy_now", "9223372036854775807"}},
                   power(12.3, -12.3), battery(0.62, false, false, 145, 212, kThinkPadHealth)},
        // Cycles as far as a phone's may go; beyond, or below 0 (a driver's "unknown"), none.
        SupplyCase{"CyclesAtTheBound", "thinkpad-discharging", {{"BAT0/cycle_count", "100000"}},
                   power(12.3, -12.3), battery(0.62, false, false, 145, 100000, kThinkPadHealth)},
        SupplyCase{"CyclesPastTheBoundAreAbsent", "thinkpad-discharging", {{"BAT0/cycle_count", "100001"}},
                   power(12.3, -12.3), battery(0.62, false, false, 145, std::nullopt, kThinkPadHealth)},
        SupplyCase{"CyclesAtTheLargestIntAreAbsent", "thinkpad-discharging", {{"BAT0/cycle_count", "9223372036854775807"}},
                   power(12.3, -12.3), battery(0.62, false, false, 145, std::nullopt, kThinkPadHealth)},
        SupplyCase{"UnknownCyclesAreAbsent", "thinkpad-discharging", {{"BAT0/cycle_count", "-1"}},
                   power(12.3, -12.3), battery(0.62, false, false, 145, std::nullopt, kThinkPadHealth)},
        SupplyCase{"ExtremeFiguresEverywhere", "two-batteries",
                   {{"BAT0/power_now", "-9223372036854775808"}, {"BAT1/power_now", "9223372036854775807"},
                    {"BAT0/voltage_now", "9223372036854775807"}, {"BAT0/energy_full_design", "-1"},
                    {"BAT1/cycle_count", "9223372036854775807"}, {"AC/online", "1"},
                    {"AC/voltage_max", "9223372036854775807"}, {"AC/current_max", "9223372036854775807"}},
                   std::nullopt, battery(40.0 / 68.0, false, true, std::nullopt, 212, std::nullopt)},
        SupplyCase{"EmptyBayIsNoBattery", "thinkpad-discharging", {{"BAT0/present", "0"}}, std::nullopt, std::nullopt},
        SupplyCase{"PeripheralOnly", "peripheral-only", {}, std::nullopt, std::nullopt},
        SupplyCase{"NoSupplyAtAll", "", {}, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<SupplyCase>& info) { return std::string(info.param.name); });

}  // namespace

// A peripheral's attributes are read from the device itself and can take seconds; the machine's
// readings must not touch them. A FIFO stands in for one that never answers.
TEST(PowerSupplies, PeripheralAttributesAreNeverRead)
{
    SupplyCase c{"PeripheralFifo", "usbpd-charging", {}, std::nullopt, std::nullopt};
    const std::string root = machine(c);
    const fs::path capacity = fs::path(root) / "sys/class/power_supply/hid-11:22:33:44:55:66-battery/capacity";
    fs::remove(capacity);
    ASSERT_EQ(::mkfifo(capacity.c_str(), 0600), 0);
    platform::SysFs tree(root);
    EXPECT_EQ(MacPowerReading::read(tree), power(std::nullopt, 20.0, 65));
    EXPECT_EQ(MacBatteryReading::read(tree), battery(0.65, true, true, 60, 5, 1.0));
}
