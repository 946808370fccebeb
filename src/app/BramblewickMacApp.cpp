#include "app/BramblewickMacApp.h"

#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "ui/MacDashboardView.h"
#include "ui/MenuBarHost.h"
#include "ui/MenuBarLabel.h"
#include "ui/MenuBarPanel.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

BramblewickMacApp::BramblewickMacApp(std::function<MonitorEnvironment()> makeEnvironment,
                                     platform::Settings& settings, QObject* parent)
    : QObject(parent), makeEnvironment_(std::move(makeEnvironment)), settings_(settings)
{
    label_ = new MenuBarLabel(monitor(), settings_, [this] { openWindow(QStringLiteral("dashboard")); }, this);
    host_ = new ui::MenuBarHost(QDBusConnection::sessionBus(), [this](QPoint at) { openPanel(at); }, this);
    host_->setLabel(label_->labelText(), label_->labelGuide());
    connect(label_, &MenuBarLabel::labelChanged, this,
            [this] { host_->setLabel(label_->labelText(), label_->labelGuide()); });
}

BramblewickMacApp::~BramblewickMacApp()
{
    delete updateSheet_;
    delete dashboard_;
    delete panel_;
}

MacMonitor& BramblewickMacApp::monitor()
{
    if (!monitor_) {
        monitor_ = std::make_unique<MacMonitor>(makeEnvironment_());
        monitor_->start();
    }
    return *monitor_;
}

void BramblewickMacApp::openWindow(const QString& id)
{
    if (id != QLatin1String("dashboard")) return;
    if (!dashboard_) {
        ui::MacDashboardView::Commands commands;
        commands.checkForUpdates = [this] { checkForUpdates(); };
        addFeaturePages(commands, monitor());
        dashboard_ = new ui::MacDashboardView(monitor(), std::move(commands));
    }
    dashboard_->show();
    if (dashboard_->isMinimized()) dashboard_->showNormal();
    dashboard_->raise();
    dashboard_->activateWindow();
    // A token (from a notification click or a second start) is good for one activation only.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void BramblewickMacApp::openPanel(QPoint anchor)
{
    if (!panel_) {
        panel_ = new ui::MenuBarPanel({[this] { openWindow(QStringLiteral("dashboard")); }, [this] { quit(); }});
    }
    panel_->popupAt(anchor);
}

void BramblewickMacApp::quit() { QCoreApplication::quit(); }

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
    // The update check itself lands with its own feature; the sheet's frame and "完成" are here.
    auto* done = new QPushButton(L("完成"), sheet);
    layout->addWidget(done, 0, Qt::AlignRight);
    connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    connect(sheet, &QDialog::finished, this, [this] { setShowingUpdate(false); });
    updateSheet_ = sheet;
    sheet->open();
}
