#pragma once

#include "ui/MenuBarItem.h"

#include <QObject>
#include <functional>

class MacMonitor;
namespace platform { class Settings; }

// The tray item's label: the chosen readings as one line, rebuilt when a reading it shows or one of
// its two settings changes. It also turns each change of the monitor's dashboard request into an
// opened dashboard, which is why it lives for the whole run.
class MenuBarLabel : public QObject {
    Q_OBJECT
public:
    MenuBarLabel(MacMonitor& monitor, platform::Settings& settings, std::function<void()> openDashboard,
                 QObject* parent = nullptr);

    const std::vector<MenuBarItem>& items() const { return items_; }
    bool showIcons() const { return showIcons_; }
    const std::vector<LabelRun>& labelText() const { return runs_; }
    // The line at its widest for the chosen items, for hosts that reserve the label's width.
    const std::vector<LabelRun>& labelGuide() const { return guide_; }
    QString valueText(MenuBarItem item) const;
    MenuBarReadings readings() const;

signals:
    void labelChanged();

private:
    void rebuild();
    // Reads the two settings again.
    void readSettings();
    quint64 fieldsShown() const;

    MacMonitor& monitor_;
    platform::Settings& settings_;
    std::function<void()> openDashboard_;
    // Parsed once per change of the settings: a hand-edited value can be very long.
    std::vector<MenuBarItem> items_;
    bool showIcons_ = true;
    quint64 fieldsShown_ = 0;
    std::vector<LabelRun> guide_;  // follows the two settings, not the readings
    std::vector<LabelRun> runs_;
    long long lastRequest_ = 0;
};
