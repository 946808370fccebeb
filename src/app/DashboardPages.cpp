#include "app/DashboardPages.h"

#include "batterylog/MacBatteryImport.h"
#include "monitor/MacMonitor.h"
#include "ui/health/HealthCheckSheet.h"
#include "ui/live/MacDashboardContent.h"
#include "ui/batterylog/MacBatteryImportView.h"

#include <memory>

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    commands.fillHealthCheck = [&monitor](QDialog* sheet) {
        ui::fillHealthCheckSheet(sheet, [&monitor] { return monitor.makeHealthReport(); });
    };
    commands.pages[DashboardTab::live] = [&monitor](QWidget* parent) { return ui::live::makeLivePage(monitor, {}, parent); };

    // The battery model lives as long as the dashboard (which keeps this factory); made on first use.
    auto battery = std::make_shared<std::unique_ptr<MacBatteryImport>>();
    auto batteryDialogs = std::make_shared<ui::SystemBatteryLogDialogs>();
    commands.pages[DashboardTab::batteryLog] = [battery, batteryDialogs](QWidget* parent) -> QWidget* {
        if (!*battery) *battery = std::make_unique<MacBatteryImport>();
        return new ui::MacBatteryImportView(**battery, batteryDialogs, parent);
    };
}
