#include "ui/DashboardTabs.h"

#include "platform/Text.h"

namespace dashboard {

const std::array<DashboardTabCommand, 6> commandItems = {{
    {DashboardTab::live, "实时", '1'},
    {DashboardTab::history, "历史趋势", '2'},
    {DashboardTab::speedTest, "网络测速", '3'},
    {DashboardTab::cabledInspection, "iPhone 检测", '4'},
    {DashboardTab::batteryLog, "iPhone 电池", '5'},
    {DashboardTab::listening, "耳机聆听", '6'},
}};

QString title(DashboardTab tab)
{
    for (const auto& item : commandItems)
        if (item.tab == tab) return L(item.title);
    return {};
}

int displayIndex(DashboardTab tab)
{
    for (size_t i = 0; i < commandItems.size(); ++i)
        if (commandItems[i].tab == tab) return int(i);
    return 0;
}

}  // namespace dashboard
