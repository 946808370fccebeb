#pragma once

#include "ui/MacDashboardView.h"

class MacMonitor;

// Plugs each feature's page (and the health-check sheet) into the dashboard's commands. The features
// live in libraries above the dashboard's own, so the application is the one place that knows them all.
void addFeaturePages(ui::MacDashboardView::Commands& commands, MacMonitor& monitor);
