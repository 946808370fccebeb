/*
 * Keeps the tray label's runs in step with the monitor and the two menu-bar settings. A settings
 * change parses the items again, recomputes the field mask and the guide line, then rebuilds. A
 * monitor change rebuilds only when a changed field is one an item shows. The same monitor signal
 * carries the dashboard request, which is compared with the last value seen so that each new
 * request opens the dashboard once. rebuild emits labelChanged only when the runs actually differ.
 */
#include "ui/MenuBarLabel.h"

#include "monitor/MacMonitor.h"
#include "platform/Settings.h"

// lastRequest_ starts at the monitor's current request, so a request made before the label existed
// never opens the dashboard.
MenuBarLabel::MenuBarLabel(MacMonitor& monitor, platform::Settings& settings, std::function<void()> openDashboard,
                           QObject* parent)
    : QObject(parent), monitor_(monitor), settings_(settings), openDashboard_(std::move(openDashboard)),
      lastRequest_(monitor.openDashboardRequest())
{
    // Defaults are registered before the first readSettings, so that read finds values even for
    // settings never stored.
    settings_.registerDefaults({{kMenuBarItemsKey, QString::fromLatin1(kMenuBarItemsDefault)},
                                {kMenuBarShowIconsKey, true}});
    connect(&monitor_, &MacMonitor::changed, this, [this](quint64 fields) {
        if (fields & MacMonitor::Field::openDashboardRequest) {
            const long long request = monitor_.openDashboardRequest();
            if (request != lastRequest_) {
                lastRequest_ = request;
                if (openDashboard_) openDashboard_();
            }
        }
        // fieldsShown_ is the mask of the chosen items; with items cpu,temperature it is
        // cpu|sensors, so a change of the network field alone skips the rebuild.
        if (fields & fieldsShown_) rebuild();
    });
    connect(&settings_, &platform::Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kMenuBarItemsKey) || key == QLatin1String(kMenuBarShowIconsKey)) {
            readSettings();
            rebuild();
        }
    });
    // Builds the first state directly, since no signal reports the values present at construction.
    readSettings();
    rebuild();
}

void MenuBarLabel::readSettings()
{
    items_ = MenuBarItem::parse(settings_.stringValue(QString::fromLatin1(kMenuBarItemsKey)));
    showIcons_ = settings_.boolValue(QString::fromLatin1(kMenuBarShowIconsKey));
    fieldsShown_ = fieldsShown();
    guide_ = menuBarLabelGuideRuns(items_, showIcons_);
}

MenuBarReadings MenuBarLabel::readings() const
{
    MenuBarReadings r;
    r.cpu = monitor_.cpu();
    r.memory = monitor_.memory();
    r.gpu = monitor_.gpu();
    r.network = monitor_.network();
    r.sensors = monitor_.sensors();
    r.thermalState = monitor_.thermalState();
    r.battery = monitor_.battery();
    r.power = monitor_.power();
    r.diskIO = monitor_.diskIO();
    return r;
}

QString MenuBarLabel::valueText(MenuBarItem item) const { return menuBarValueText(item, readings()); }

quint64 MenuBarLabel::fieldsShown() const
{
    using F = MacMonitor::Field;
    quint64 fields = 0;
    for (const MenuBarItem& item : items()) {
        switch (item.value) {
        case MenuBarItem::cpu: fields |= F::cpu; break;
        case MenuBarItem::memory: fields |= F::memory; break;
        case MenuBarItem::gpu: fields |= F::gpu; break;
        case MenuBarItem::network: fields |= F::network; break;
        // The temperature item follows the monitor's sensors field, not a field of its own name.
        case MenuBarItem::temperature: fields |= F::sensors; break;
        case MenuBarItem::thermal: fields |= F::thermalState; break;
        case MenuBarItem::battery: fields |= F::battery; break;
        case MenuBarItem::power: fields |= F::power; break;
        case MenuBarItem::disk: fields |= F::diskIO; break;
        }
    }
    return fields;
}

void MenuBarLabel::rebuild()
{
    std::vector<LabelRun> runs = menuBarLabelRuns(items_, showIcons_, readings());
    // Equal runs end here, so hosts hear labelChanged only when the line really changes.
    if (runs == runs_) return;
    runs_ = std::move(runs);
    emit labelChanged();
}
