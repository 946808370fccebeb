#pragma once

#include <QObject>
#include "ui/MacDashboardView.h"
#include "ui/MenuBarPanel.h"
#include "ui/kit/Navigator.h"
#include "ui/settings/MacSettingsView.h"

#include <QDBusConnection>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class MacMonitor;
class MenuBarLabel;
struct MonitorEnvironment;
namespace platform {
class LoginItem;
class Settings;
}  // namespace platform
namespace ui {
class MenuBarHost;
class WindowPlace;
}  // namespace ui

// What the application is made from: the monitor's environment, the settings and the session bus
// the tray item lives on.
struct AppEnvironment {
    std::function<MonitorEnvironment()> makeMonitorEnvironment;
    platform::Settings* settings = nullptr;
    QDBusConnection bus{QString()};  // by default none: no tray item
};

// The application: the one monitor, the tray label with its panel, and the dashboard window.
class BramblewickMacApp : public QObject, public ui::PanelNavigator {
    Q_OBJECT
public:
    explicit BramblewickMacApp(AppEnvironment environment, QObject* parent = nullptr);
    ~BramblewickMacApp() override;

    // The monitor, made and started the first time it is asked for.
    MacMonitor& monitor();

    // Opens a window by its identifier ("dashboard", "settings").
    void openWindow(const QString& id) override;
    // Opens the settings window scrolled to its alerts.
    void openAlertSettings() override;
    // Shows the panel next to `anchor`: the strip's rectangle, or a point as an empty rectangle.
    void openPanel(QRect anchor);
    void quit() override;
    // Writes what the program keeps between runs (the dashboard's place); quitting does it too.
    void save();
    void checkForUpdates();

    ui::MacDashboardView* dashboard() const { return dashboard_; }
    ui::MacSettingsView* settingsWindow() const { return settingsWindow_; }
    MenuBarLabel* label() const { return label_; }
    ui::MenuBarHost* host() const { return host_; }
    ui::MenuBarPanel* panel() const { return panel_; }
    bool showingUpdate() const { return showingUpdate_; }

private:
    void setShowingUpdate(bool value);

    std::function<MonitorEnvironment()> makeEnvironment_;
    platform::Settings& settings_;
    QDBusConnection bus_;
    std::unique_ptr<MacMonitor> monitor_;
    MenuBarLabel* label_ = nullptr;
    ui::MenuBarHost* host_ = nullptr;
    QPointer<ui::MenuBarPanel> panel_;
    QPointer<ui::MacDashboardView> dashboard_;
    QPointer<ui::WindowPlace> dashboardPlace_;  // a child of the dashboard
    QPointer<ui::MacSettingsView> settingsWindow_;
    std::unique_ptr<platform::LoginItem> loginItem_;
    ui::DesktopNavigator navigator_;
    QPointer<QDialog> updateSheet_;
    bool showingUpdate_ = false;
};
