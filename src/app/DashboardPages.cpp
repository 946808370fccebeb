#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    (void)commands;
    (void)monitor;
}
