// Pictures of the tray panel: full (GPU, charging battery, accessories, busy applications), just
// opened, a hot machine on battery without a GPU and with a failing accessory, and the buttons in
// their symbol form under a larger font.
#include "testing/ManualExecutor.h"
#include "ShotFile.h"
#include "testing/FakeClock.h"
#include "PanelShots.h"

#include "FixtureMonitor.h"

#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "ui/MenuBarPanel.h"
#include "ui/panel/PanelWidgets.h"

#include <QApplication>
#include <QPointer>
#include <cmath>

namespace {

// MenuBarPanel takes a navigator; every request here does nothing, so a click opens no window and
// never quits the tool.
struct NoNavigation : ui::PanelNavigator {
    void openWindow(const QString&) override {}
    void openAlertSettings() override {}
    void quit() override {}
};

// full and hot are ticked 62 times and fresh is drawn with no tick at all. hot also swaps in a
// hotter machine with no GPU.
enum class State { full, fresh, hot };

struct PanelFixture {
    std::shared_ptr<FixtureReadings> readings = std::make_shared<FixtureReadings>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    std::unique_ptr<MacMonitor> monitor;

    explicit PanelFixture(State state)
    {
        MonitorEnvironment env = fixtureMonitorEnvironment(readings, worker, utility);
        env.clock = &clock;
        env.consumers.evaluateAlerts = [](MacMonitor&, std::optional<double>) {};
        env.consumers.recordHistory = [](MacMonitor&) {};
        auto r = readings;
        env.readers.lowPowerMode = [] { return false; };
        // Only the free-memory share is set; every other pressure field keeps its default.
        env.readers.pressure = [] {
            MacPressureReading p;
            p.memoryFreePercent = 31;
            return p;
        };
        // Fan speed rises with load: cpuTotal 0.3 gives 1200 + 600 = 1800.
        env.readers.direct.makeSensorReader = [r] {
            return std::function<std::optional<SensorReading>()>([r] {
                SensorReading s;
                s.cpu = TemperatureGroup{r->cpuTemperature, r->cpuTemperature + 8.8};
                s.fans = {FanReading{0, 1200 + 2000 * r->cpuTotal, 1000, 5000}};
                return std::optional<SensorReading>(s);
            });
        };
        // The hot machine reports thermal state 2, its own device details and no GPU reading. Its
        // battery is at 0.31 with both flags false, where the other states set them true, and it
        // has one accessory at 0.14.
        if (state == State::hot) {
            env.readers.thermalState = [] { return 2; };
            env.readers.device = [] {
                MacDeviceInfo d;
                d.chip = QStringLiteral("AMD Ryzen 7 PRO 7840U w/ Radeon 780M Graphics");
                d.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
                d.totalCores = 16;
                return d;
            };
            env.readers.gpu = [] { return std::optional<GPUReading>(); };
            env.readers.battery = [] { return std::optional<MacBatteryReading>(MacBatteryReading{0.31, false, false, 95, 212, 0.93}); };
            env.readers.accessories = [] {
                AccessoryBattery keys{QStringLiteral("Keychron K3 Pro 无线机械键盘（办公室）"), AccessoryBattery::Kind::keyboard,
                                      {{std::nullopt, 0.14}}};
                return std::vector<AccessoryBattery>{keys};
            };
        } else {
            // GPU usage follows the readings; the two middle fields are left empty.
            env.readers.gpu = [r] { return std::optional<GPUReading>(GPUReading{r->gpu, {}, {}, 1536ull << 20}); };
            env.readers.battery = [r] { return std::optional<MacBatteryReading>(MacBatteryReading{r->batteryLevel, true, true, 125, 212, 0.93}); };
            env.readers.accessories = [] {
                AccessoryBattery pods{QStringLiteral("AirPods Pro"), AccessoryBattery::Kind::headphones,
                                      {{QStringLiteral("左"), 0.85}, {QStringLiteral("右"), 0.80}, {QStringLiteral("盒"), 0.40}}};
                AccessoryBattery mouse{QStringLiteral("MX Master 3S"), AccessoryBattery::Kind::mouse, {{std::nullopt, 0.12}}};
                return std::vector<AccessoryBattery>{pods, mouse};
            };
        }
        monitor = std::make_unique<MacMonitor>(std::move(env));
        // A fresh panel is opened on a monitor that has never ticked.
        if (state == State::fresh) return;
        for (int t = 0; t < 62; ++t) {
            const double x = t;
            readings->cpuTotal = std::clamp(0.3 + 0.2 * std::sin(x / 7) + 0.1 * std::sin(x * 1.3), 0.0, 1.0);
            // Hot runs 36 above the others: at t = 0 the CPU group starts at 88 (second value
            // 96.8), against 52 (60.8).
            readings->cpuTemperature = (state == State::hot ? 88 : 52) + 4 * std::sin(x / 11);
            monitor->tick();
            worker->runAll();
            if (t == 0) monitor->refreshAccessories();
            utility->runAll();
            QApplication::processEvents();
            clock.advance(1);
        }
        // One network path is handed to the monitor after the ticks, so every panel except the
        // fresh one is drawn with it.
        monitor->handlePath(platform::NetworkPath{true, false, true, false, false, false});
        QApplication::processEvents();
    }
};

// The panel pops up at a zero-size rectangle at (400, 20) and is drawn after the events settle.
// With largeButtons the button row's pixel size grows by half in integer steps, so 12 becomes 18,
// and one more event pass lets the row take the new size.
bool save(State state, const QString& path, bool largeButtons = false)
{
    PanelFixture f(state);
    NoNavigation navigation;
    QPointer<ui::MenuBarPanel> panel = new ui::MenuBarPanel(*f.monitor, navigation);
    panel->popupAt(QRect(400, 20, 0, 0));
    QApplication::processEvents();
    if (largeButtons) {
        QFont large = panel->buttons()->font();
        large.setPixelSize(large.pixelSize() * 3 / 2);
        panel->buttons()->setFont(large);
        QApplication::processEvents();
    }
    QApplication::processEvents();
    const bool ok = writeShot(panel->grab(), path);
    // The panel is deleted before the fixture leaves scope, since it was built on that monitor.
    // Through the QPointer, delete is a no-op if the panel was already destroyed.
    delete panel;
    return ok;
}

}  // namespace

bool savePanelShots(const QString& out)
{
    bool ok = true;
    ok &= save(State::full, out + QStringLiteral("/panel-full.png"));
    ok &= save(State::fresh, out + QStringLiteral("/panel-fresh.png"));
    ok &= save(State::hot, out + QStringLiteral("/panel-nogpu.png"));
    // The fourth picture repeats the full state with the larger button font.
    ok &= save(State::full, out + QStringLiteral("/panel-icons.png"), true);
    return ok;
}
