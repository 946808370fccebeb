#pragma once

#include "ui/settings/SettingsModel.h"
#include "ui/update/DirectUpdateView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace platform {
class LoginItem;
class Settings;
}  // namespace platform

namespace ui {

class Navigator;
class TextLabel;

// What the settings page works through; tests hand in fakes.
struct SettingsServices {
    platform::LoginItem* loginItem = nullptr;
    // Asks whether notifications can show; the answer comes later (or never) on the context's thread.
    std::function<void(QObject* context, std::function<void(bool)> done)> askNotifications;
    std::function<void()> sendTestNotification;
    Navigator* navigator = nullptr;
    BuildInfo build;
    update::UpdateViewOptions update;  // where the update section looks for a newer version
};

// The settings window's page: launch at login, updates, about, the menu-bar items, alerts and their
// thresholds, and a test notification. Every switch reads and writes the user's settings directly.
class MacSettingsView : public QWidget {
    Q_OBJECT
public:
    MacSettingsView(platform::Settings& settings, SettingsServices services, QWidget* parent = nullptr);

    void setLaunchAtLogin(bool on);
    bool isShown(MenuBarItem item) const;
    void setShown(MenuBarItem item, bool on);
    void refreshNotificationStatus();
    // Scrolls the page so that the alert switches stand at its top.
    void showAlertSettings();

    bool launchAtLogin() const { return login_.launchAtLogin; }
    bool loginItemNeedsApproval() const { return login_.needsApproval; }
    const std::optional<QString>& loginItemError() const { return loginItemError_; }
    std::optional<bool> notificationsAllowed() const { return notificationsAllowed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* addSection(QVBoxLayout* page, const QString& header, const QString& footer = QString());
    QCheckBox* addSwitch(QVBoxLayout* section, const QString& title, const QString& key, const QString& symbol = QString());
    void addPicker(QVBoxLayout* section, const QString& title, const QString& key, std::vector<double> choices,
                   const QString& unit, const QString& kindKey);
    void syncFromSettings(const QString& key);
    void showLoginItem();

    platform::Settings& settings_;
    SettingsServices services_;
    LoginItemView login_;
    std::optional<QString> loginItemError_;
    std::optional<bool> notificationsAllowed_;

    QCheckBox* launchSwitch_ = nullptr;
    QWidget* approvalRow_ = nullptr;
    TextLabel* errorLabel_ = nullptr;
    QWidget* notificationWarning_ = nullptr;
    QWidget* alertKinds_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* alertsSection_ = nullptr;
    std::map<QString, QCheckBox*> switches_;
    std::map<MenuBarItem::Case, QCheckBox*> itemSwitches_;
    struct Picker {
        QWidget* row;
        QComboBox* box;
        std::vector<double> choices;
        QString unit;
        QString kindKey;
        std::vector<double> shown;
    };
    std::map<QString, Picker> pickers_;
};

}  // namespace ui
