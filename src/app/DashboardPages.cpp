#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"
#include "ui/health/HealthCheckSheet.h"

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    (void)commands;
    (void)monitor;
    commands.fillHealthCheck = [&monitor](QDialog* sheet) {
        ui::fillHealthCheckSheet(sheet, [&monitor] { return monitor.makeHealthReport(); });
    };
}
