#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"
#include "ui/health/HealthCheckSheet.h"
#include "ui/live/MacDashboardContent.h"

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    commands.fillHealthCheck = [&monitor](QDialog* sheet) {
        ui::fillHealthCheckSheet(sheet, [&monitor] { return monitor.makeHealthReport(); });
    };
    commands.pages[DashboardTab::live] = [&monitor](QWidget* parent) { return ui::live::makeLivePage(monitor, {}, parent); };
}
