#include "app/BramblewickMacApp.h"

#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"
#include "platform/LoginItem.h"
#include "net/MeteredGate.h"
#include "platform/Settings.h"
#include "platform/notifications/NotificationStatus.h"
#include "platform/Text.h"
#include "ui/MacDashboardView.h"
#include "ui/linux/MenuBarHost.h"
#include "ui/MenuBarLabel.h"
#include "ui/MenuBarPanel.h"
#include "ui/WindowPlace.h"
#include "ui/kit/Navigator.h"
#include "ui/update/DirectUpdateView.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

BramblewickMacApp::BramblewickMacApp(AppEnvironment environment, QObject* parent)
    : QObject(parent), makeEnvironment_(std::move(environment.makeMonitorEnvironment)), settings_(*environment.settings),
      bus_(environment.bus)
{
    label_ = new MenuBarLabel(monitor(), settings_, [this] { openWindow(QStringLiteral("dashboard")); }, this);
    host_ = new ui::MenuBarHost(bus_, [this](QRect at) { openPanel(at); }, this);
    host_->setLabel(label_->labelText(), label_->labelGuide());
    connect(label_, &MenuBarLabel::labelChanged, this,
            [this] { host_->setLabel(label_->labelText(), label_->labelGuide()); });
}

BramblewickMacApp::~BramblewickMacApp()
{
    delete updateSheet_;
    save();
    delete dashboard_;
    delete panel_;
}

MacMonitor& BramblewickMacApp::monitor()
{
    if (!monitor_) {
        monitor_ = std::make_unique<MacMonitor>(makeEnvironment_());
        // HTTP sessions keep off a metered network unless their caller was allowed onto it.
        MacMonitor* m = monitor_.get();
        connect(m, &MacMonitor::changed, m, [m](quint64 fields) {
            if (fields & MacMonitor::Field::isMeteredNetwork)
                net::MeteredGate::shared()->setMetered(m->isMeteredNetwork());
        });
        monitor_->start();
    }
    return *monitor_;
}

void BramblewickMacApp::openWindow(const QString& id)
{
    if (id == QLatin1String("settings")) {
        // Built anew on every opening, so it reads the login item and the settings afresh.
        if (!settingsWindow_) {
            if (!loginItem_) loginItem_ = std::make_unique<platform::AutostartLoginItem>();
            ui::SettingsServices services;
            services.loginItem = loginItem_.get();
            services.askNotifications = [bus = bus_](QObject* context, std::function<void(bool)> done) {
                platform::askNotificationsAllowed(bus, context, std::move(done));
            };
            services.sendTestNotification = [this] { monitor().alerts().sendTestNotification(); };
            services.navigator = &navigator_;
            services.build = ui::BuildInfo::current();
            settingsWindow_ = new ui::MacSettingsView(settings_, std::move(services));
            settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
            settingsWindow_->resize(460, 720);
            // Built anew, it opens in the middle each time; its page scrolls, so a short screen may
            // take it below its minimum height.
            (new ui::WorkAreaKeeper(settingsWindow_, ui::WorkAreaKeeper::MinimumHeight::yields))->placeAt(QRect());
        }
        settingsWindow_->show();
        settingsWindow_->raise();
        settingsWindow_->activateWindow();
        return;
    }
    if (id != QLatin1String("dashboard")) return;
    if (!dashboard_) {
        ui::MacDashboardView::Commands commands;
        commands.checkForUpdates = [this] { checkForUpdates(); };
        commands.openSettings = [this] { openWindow(QStringLiteral("settings")); };
        addFeaturePages(commands, monitor());
        dashboard_ = new ui::MacDashboardView(monitor(), std::move(commands));
        dashboardPlace_ = new ui::WindowPlace(dashboard_, settings_, QStringLiteral("dashboard.geometry"));
    }
    dashboard_->bringForward();
    // A token (from a notification click or a second start) is good for one activation only.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void BramblewickMacApp::openAlertSettings()
{
    openWindow(QStringLiteral("settings"));
    if (settingsWindow_) settingsWindow_->showAlertSettings();
}

void BramblewickMacApp::openPanel(QRect anchor)
{
    // Made anew for each showing; it deletes itself when it closes.
    if (!panel_) {
        panel_ = new ui::MenuBarPanel(monitor(), *this);
        host_->setPanelShown(true);
        connect(panel_, &QObject::destroyed, host_, [host = host_] { host->setPanelShown(false); });
    }
    panel_->popupAt(anchor);
}

void BramblewickMacApp::quit() { QCoreApplication::quit(); }

void BramblewickMacApp::save()
{
    if (dashboardPlace_) dashboardPlace_->save();
}

void BramblewickMacApp::checkForUpdates()
{
    openWindow(QStringLiteral("dashboard"));
    setShowingUpdate(true);
}

void BramblewickMacApp::setShowingUpdate(bool value)
{
    if (showingUpdate_ == value) return;
    showingUpdate_ = value;
    if (!value) {
        if (updateSheet_) updateSheet_->close();
        return;
    }
    auto* sheet = new QDialog(dashboard_);
    sheet->setObjectName(QStringLiteral("update"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumWidth(360);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    static ui::DesktopNavigator navigator;
    layout->addWidget(new update::DirectUpdateView(true, navigator, {}, sheet));
    auto* done = new QPushButton(L("完成"), sheet);
    layout->addWidget(done, 0, Qt::AlignRight);
    connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    connect(sheet, &QDialog::finished, this, [this] { setShowingUpdate(false); });
    updateSheet_ = sheet;
    sheet->open();
}
