#pragma once

#include "batterylog/BatteryLogPDF.h"

#include <QString>

#include <optional>
#include <vector>

class MacBatteryImport;

namespace ui {

// What the battery-log page shows for one state of its model.
struct BatteryLogPage {
    bool chooseRowEnabled = true;  // "选择分析日志…", the spinner and the clear button
    bool progressVisible = false;
    bool clearVisible = false;
    std::optional<QString> notice;  // the orange failure notice
    bool keptReportCaptionVisible = false;
    bool resultsVisible = false;
    QString firstCardTitle;
    bool secondCardVisible = false;
    QString compareButtonText;
    bool removeComparisonVisible = false;
    bool resultButtonsEnabled = true;
    bool sameDeviceCaptionVisible = false;
    bool operator==(const BatteryLogPage&) const = default;
};

BatteryLogPage batteryLogPage(bool importing, bool hasRecord, bool hasComparison, const std::optional<QString>& errorMessage);
BatteryLogPage batteryLogPage(const MacBatteryImport& model);

// One log's card.
struct BatteryLogCardModel {
    QString title;
    std::optional<QString> bigValue;  // the maximum capacity, "87%"
    std::vector<BatteryLogPDF::Row> rows;
    bool inferredDateCaptionVisible = false;
    bool operator==(const BatteryLogCardModel&) const = default;
};

BatteryLogCardModel batteryLogCard(const QString& title, const BatteryHealthRecord& record);

}  // namespace ui
