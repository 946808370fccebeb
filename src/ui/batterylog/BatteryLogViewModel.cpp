/*
 * Maps the import model's state to plain values and card contents that the page applies, so tests
 * can compare them with ==.
 */
#include "ui/batterylog/BatteryLogViewModel.h"

#include "batterylog/MacBatteryImport.h"
#include "platform/Text.h"

namespace ui {

BatteryLogPage batteryLogPage(bool importing, bool hasRecord, bool hasComparison, const std::optional<QString>& errorMessage)
{
    BatteryLogPage page;
    // Example: importing with a kept record and an error disables the choose row and the result
    // buttons, and shows the spinner, the notice and the kept-report caption.
    page.chooseRowEnabled = !importing;
    page.progressVisible = importing;
    page.clearVisible = hasRecord;
    page.notice = errorMessage;
    page.keptReportCaptionVisible = errorMessage && hasRecord;
    page.resultsVisible = hasRecord;
    page.firstCardTitle = hasComparison ? L("日志 1") : L("日志中的电池数据");
    page.secondCardVisible = hasRecord && hasComparison;
    page.compareButtonText = hasComparison ? L("更换对比日志…") : L("对比另一份日志…");
    page.removeComparisonVisible = hasComparison;
    page.resultButtonsEnabled = !importing;
    page.sameDeviceCaptionVisible = hasRecord && hasComparison;
    return page;
}

BatteryLogPage batteryLogPage(const MacBatteryImport& model)
{
    return batteryLogPage(model.isImporting(), model.record().has_value(), model.comparison().has_value(), model.errorMessage());
}

BatteryLogCardModel batteryLogCard(const QString& title, const BatteryHealthRecord& record)
{
    BatteryLogCardModel card;
    card.title = title;
    // No capacity leaves bigValue empty; a capacity of 87 gives "87%".
    if (record.maximumCapacityPercent) card.bigValue = QString::number(*record.maximumCapacityPercent) + QLatin1Char('%');
    // These are the same rows the PDF is built from.
    card.rows = BatteryLogPDF::rows(record);
    card.inferredDateCaptionVisible = record.hasInferredDate();
    return card;
}

}  // namespace ui
