#include "app/DashboardPages.h"

#include "monitor/MacMonitor.h"
#include "speedtest/SpeedTest.h"
#include "ui/live/MacDashboardContent.h"
#include "ui/speedtest/SpeedTestView.h"

void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor)
{
    // One entry per feature page: commands.pages[DashboardTab::…] = [&monitor](QWidget* parent) { … };
    commands.pages[DashboardTab::live] = [&monitor](QWidget* parent) { return ui::live::makeLivePage(monitor, {}, parent); };
    // One test model for the whole run, so a test goes on while another tab is shown.
    auto* speedTest = new speedtest::SpeedTest(&monitor);
    commands.pages[DashboardTab::speedTest] = [&monitor, speedTest](QWidget* parent) -> QWidget* {
        auto* view = new ui::speedtab::SpeedTestView(*speedTest, monitor.isMeteredNetwork(), {}, parent);
        QObject::connect(&monitor, &MacMonitor::changed, view, [view, &monitor](quint64 fields) {
            if (fields & MacMonitor::Field::isMeteredNetwork) view->setExpensive(monitor.isMeteredNetwork());
        });
        return view;
    };
}
