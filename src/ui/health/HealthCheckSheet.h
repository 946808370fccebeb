#pragma once

#include "ui/health/HealthReportPage.h"

class QDialog;

namespace ui {

// Fills the dashboard's health-check sheet: a title bar with "一键体检" and "完成" over the check page,
// dark, at least 520 × 640. Returns the page.
HealthReportPage* fillHealthCheckSheet(QDialog* sheet, HealthReportPage::MakeReport makeReport,
                                       HealthCheckTiming timing = {});

}  // namespace ui
