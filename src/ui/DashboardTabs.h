#pragma once

#include "monitor/DashboardTab.h"

#include <QString>
#include <array>

// The tabs as the user sees them: one entry per tab in display order (the iPhone check, declared
// last, is shown fourth), with its title and the key of its Ctrl+key command.
struct DashboardTabCommand {
    DashboardTab tab;
    const char* title;
    char key;
};

namespace dashboard {
extern const std::array<DashboardTabCommand, 6> commandItems;
QString title(DashboardTab tab);
int displayIndex(DashboardTab tab);
}  // namespace dashboard
