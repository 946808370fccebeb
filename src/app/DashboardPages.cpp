#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"
#include "ui/live/MacDashboardContent.h"

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    commands.pages[DashboardTab::live] = [&monitor](QWidget* parent) { return ui::live::makeLivePage(monitor, {}, parent); };
}
