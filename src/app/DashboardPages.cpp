#include "app/DashboardPages.h"

#include "batterylog/MacBatteryImport.h"
#include "history/HistoryEventBinding.h"
#include "iphone/check/IPhoneCheckArchive.h"
#include "iphone/link/IPhoneInspector.h"
#include "monitor/MacMonitor.h"
#include "speedtest/SpeedTest.h"
#include "ui/batterylog/MacBatteryImportView.h"
#include "ui/health/HealthCheckSheet.h"
#include "ui/history/HistoryTab.h"
#include "ui/iphone/IPhoneCheckView.h"
#include "ui/listening/ListeningReportView.h"
#include "ui/live/MacDashboardContent.h"
#include "ui/speedtest/SpeedTestView.h"

#include <memory>

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    commands.fillHealthCheck = [&monitor](QDialog* sheet) {
        ui::fillHealthCheckSheet(sheet, [&monitor] { return monitor.makeHealthReport(); });
    };
    commands.pages[DashboardTab::live] = [&monitor](QWidget* parent) {
        return ui::live::makeLivePage(monitor, {}, parent);
    };
    commands.pages[DashboardTab::history] = [&monitor](QWidget* parent) -> QWidget* {
        auto* binding = new MonitorEventBinding(monitor);
        auto* tab = new ui::HistoryTab(monitor.history(), *binding, monitor.clock(),
                                       std::make_shared<ui::MessageBoxPresenter>(), parent);
        binding->setParent(tab);
        return tab;
    };

    // One test model for the whole run, so a test goes on while another tab is shown.
    auto* speedTest = new speedtest::SpeedTest(&monitor);
    commands.pages[DashboardTab::speedTest] = [&monitor, speedTest](QWidget* parent) -> QWidget* {
        auto* view = new ui::speedtab::SpeedTestView(*speedTest, monitor.isMeteredNetwork(), {}, parent);
        QObject::connect(&monitor, &MacMonitor::changed, view, [view, &monitor](quint64 fields) {
            if (fields & MacMonitor::Field::isMeteredNetwork) view->setExpensive(monitor.isMeteredNetwork());
        });
        return view;
    };

    // The battery model lives as long as the dashboard (which keeps this factory); made on first use.
    auto battery = std::make_shared<std::unique_ptr<MacBatteryImport>>();
    auto batteryDialogs = std::make_shared<ui::SystemBatteryLogDialogs>();
    commands.pages[DashboardTab::batteryLog] = [battery, batteryDialogs](QWidget* parent) -> QWidget* {
        if (!*battery) *battery = std::make_unique<MacBatteryImport>();
        return new ui::MacBatteryImportView(**battery, batteryDialogs, parent);
    };

    // The listening tab makes its own store each time it is shown and drops it with the page.
    auto listeningDialogs = std::make_shared<ui::listening::SystemListeningDialogs>();
    commands.pages[DashboardTab::listening] = [listeningDialogs](QWidget* parent) -> QWidget* {
        return new ui::listening::ListeningReportView(listeningDialogs, nullptr, parent);
    };

    // The inspector lives as long as the dashboard, so a report outlasts a change of tab; the tab runs
    // its polling only while it is shown.
    auto inspector = std::make_shared<std::unique_ptr<iphone::IPhoneInspector>>();
    commands.pages[DashboardTab::cabledInspection] = [inspector](QWidget* parent) -> QWidget* {
        if (!*inspector) *inspector = std::make_unique<iphone::IPhoneInspector>();
        return new ui::IPhoneCheckView(**inspector, iphone::IPhoneCheckArchive::shared(), ui::systemReportPreview(), parent);
    };
}
