// Pictures of the live tab: with a GPU card, without one, and just opened (readings on their way).
#include "LiveShots.h"
#include "ShotFile.h"

#include "FixtureMonitor.h"

#include "monitor/MacMonitor.h"
#include "platform/Clock.h"
#include "ui/Theme.h"
#include "ui/live/MacDashboardContent.h"
#include "ui/live/MenuBarTemperatureRow.h"
#include "testing/FakeClock.h"
#include "testing/ManualExecutor.h"

#include <QApplication>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Fills the background from the theme's window colour, so the grab does not keep whatever the
// widget leaves unpainted. The widget is sized to its size hint, shown and given an event pass,
// then sized again, because the hint can change once nested layouts have run.
bool save(QWidget* w, int width, const QString& path)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ui::colors::windowBackground);
    w->setPalette(p);
    // Shown (offscreen) so that every nested layout is settled before the picture is taken.
    w->resize(width, w->sizeHint().height());
    w->show();
    QApplication::processEvents();
    w->resize(width, w->sizeHint().height());
    QApplication::processEvents();
    return writeShot(w->grab(), path);
}

// A MacMonitor driven only by hand: its readers are lambdas over a shared FixtureReadings, queued
// work waits on the two ManualExecutors until run() drains them, and time moves only through the
// FakeClock.
struct LiveFixture {
    std::shared_ptr<FixtureReadings> readings = std::make_shared<FixtureReadings>();
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    std::unique_ptr<MacMonitor> monitor;

    explicit LiveFixture(bool gpu, bool richer)
    {
        MonitorEnvironment env = fixtureMonitorEnvironment(readings, worker, utility);
        env.clock = &clock;
        // Alert and history consumers are no-ops, so a tick only updates the monitor's readings.
        env.consumers.evaluateAlerts = [](MacMonitor&, std::optional<double>) {};
        env.consumers.recordHistory = [](MacMonitor&) {};
        // Without a GPU the reader returns an empty optional on every call.
        if (!gpu) env.readers.gpu = [] { return std::optional<GPUReading>(); };
        // Each reader captures its own copy of the shared pointer and reads the current values on
        // every call, so whatever run() writes before a tick is what that tick sees.
        auto r = readings;
        env.readers.cpu = [r] {
            CPUReading c{r->cpuTotal, r->cpuTotal * 0.7, r->cpuTotal * 0.3, {}};
            // Twelve per-core values spread around the total: core i gets total + 0.3·sin(1.7i),
            // clamped to [0, 1]. With a total of 0.28, core 1 gets about 0.28 + 0.297 = 0.577.
            for (int i = 0; i < 12; ++i) c.perCore.push_back(std::clamp(r->cpuTotal + 0.3 * std::sin(i * 1.7), 0.0, 1.0));
            return std::optional<CPUReading>(c);
        };
        env.readers.pressure = [] {
            MacPressureReading p;
            p.memoryFreePercent = 31;
            p.swapUsed = 0;
            p.swapTotal = 8ull << 30;
            p.loadAverage = {2.35, 2.10, 1.98};
            return p;
        };
        if (richer) {
            env.readers.gpu = [r] { return std::optional<GPUReading>(GPUReading{r->gpu, r->gpu * 0.9, r->gpu * 0.4, 1536ull << 20}); };
            env.readers.gpuInfo = [] { return GPUInfo{QStringLiteral("Intel Iris Xe Graphics"), 96}; };
            env.readers.power = [r] { return std::optional<MacPowerReading>(MacPowerReading{r->watts, 18.4, 4.1, 65, {}}); };
            env.readers.battery = [r] {
                return std::optional<MacBatteryReading>(MacBatteryReading{r->batteryLevel, true, true, 125, 212, 0.93});
            };
            env.readers.accessories = [] {
                AccessoryBattery pods{QStringLiteral("AirPods Pro"), AccessoryBattery::Kind::headphones,
                                      {{QStringLiteral("左"), 0.85}, {QStringLiteral("右"), 0.80}, {QStringLiteral("盒"), 0.40}}};
                AccessoryBattery mouse{QStringLiteral("MX Master 3S"), AccessoryBattery::Kind::mouse, {{std::nullopt, 0.12}}};
                return std::vector<AccessoryBattery>{pods, mouse};
            };
        }
        env.readers.lowPowerMode = [] { return false; };
        // The factory returns a fresh reader. The CPU group's second value stays 8.8 above the
        // first, and the fan speed follows load: cpuTotal 0.28 gives 1200 + 252 = 1452.
        env.readers.direct.makeSensorReader = [r] {
            return std::function<std::optional<SensorReading>()>([r] {
                SensorReading s;
                s.cpu = TemperatureGroup{r->cpuTemperature, r->cpuTemperature + 8.8};
                s.ssd = TemperatureGroup{41.2, 44.9};
                s.battery = TemperatureGroup{31.4, 32.0};
                s.fans = {FanReading{0, 1200 + 900 * r->cpuTotal, 1000, 5000}};
                return std::optional<SensorReading>(s);
            });
        };
        monitor = std::make_unique<MacMonitor>(std::move(env));
    }

    // Each tick sets the readings from slow and fast sine waves, so the charts show a varied
    // history. It then ticks the monitor, drains worker work and then utility work, and advances
    // the clock by one. At t = 0 the values are cpuTotal 0.28, gpu 0.15, down 1.4e6, up 1.9e5,
    // temperature 52 and watts 14.3.
    void run(int ticks)
    {
        for (int t = 0; t < ticks; ++t) {
            const double x = t;
            readings->cpuTotal = std::clamp(0.28 + 0.18 * std::sin(x / 9) + 0.08 * std::sin(x * 1.3), 0.0, 1.0);
            readings->memoryUsedFraction = 0.61 + 0.02 * std::sin(x / 20);
            readings->gpu = std::clamp(0.15 + 0.12 * std::sin(x / 6), 0.0, 1.0);
            // The lowest possible sum is 1.4e6 − 1.1e6 − 3e5 = 0, so max stops rounding from
            // leaving a negative rate.
            readings->down = std::max(0.0, 1.4e6 + 1.1e6 * std::sin(x / 7) + 3e5 * std::sin(x * 2.1));
            readings->up = std::max(0.0, 1.9e5 + 1.4e5 * std::sin(x / 5));
            readings->cpuTemperature = 52 + 6 * std::sin(x / 11);
            readings->watts = 14.3 + 5 * std::sin(x / 8);
            monitor->tick();
            worker->runAll();
            // Accessories are refreshed once, on the first tick, after the worker has run. The
            // utility drain that follows runs whatever is queued there by then.
            if (t == 0) monitor->refreshAccessories();
            utility->runAll();
            QApplication::processEvents();
            clock.advance(1);
        }
        QApplication::processEvents();
    }
};

}  // namespace

// In each block the page is declared after the fixture, so it is destroyed before the monitor it
// was built on. The third page is made before any tick. The temperature row is drawn from a single
// made-up reading with no monitor. ok &= lets every picture be tried even after a failure.
bool saveLiveShots(const QString& out)
{
    bool ok = true;
    {
        LiveFixture f(true, true);
        f.run(70);
        std::unique_ptr<QWidget> page(ui::live::makeLivePage(*f.monitor));
        ok &= save(page.get(), 1000, out + QStringLiteral("/live-gpu.png"));
    }
    {
        LiveFixture f(false, false);
        f.run(70);
        std::unique_ptr<QWidget> page(ui::live::makeLivePage(*f.monitor));
        ok &= save(page.get(), 1000, out + QStringLiteral("/live-nogpu.png"));
    }
    {
        LiveFixture f(false, false);
        std::unique_ptr<QWidget> page(ui::live::makeLivePage(*f.monitor));
        ok &= save(page.get(), 1000, out + QStringLiteral("/live-fresh.png"));
    }
    {
        SensorReading s;
        s.cpu = TemperatureGroup{54.6, 61.2};
        s.fans = {FanReading{0, 1200, 1000, 5000}};
        ui::live::MenuBarTemperatureRow row(s);
        ok &= save(&row, 320, out + QStringLiteral("/menubar-temp-row.png"));
    }
    return ok;
}
