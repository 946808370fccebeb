#include "app/DashboardPages.h"

#include "history/HistoryEventBinding.h"
#include "monitor/MacMonitor.h"
#include "ui/history/HistoryTab.h"

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    (void)commands;
    (void)monitor;
    commands.pages[DashboardTab::history] = [&monitor](QWidget* parent) -> QWidget* {
        auto* binding = new MonitorEventBinding(monitor);
        auto* tab = new ui::HistoryTab(monitor.history(), *binding, monitor.clock(),
                                       std::make_shared<ui::MessageBoxPresenter>(), parent);
        binding->setParent(tab);
        return tab;
    };
}
