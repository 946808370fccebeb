#pragma once

#include "ui/batterylog/BatteryLogDialogs.h"
#include "ui/batterylog/BatteryLogViewModel.h"

#include "ui/kit/ScrollPage.h"

#include <memory>

class MacBatteryImport;
class QBoxLayout;
class QLabel;
class QPushButton;

namespace ui {

class MetricCard;
class TextLabel;

// The battery-log tab: where analytics logs come from, the chooser for one log and a second to set
// beside it, a card of figures per log, and the PDF export. All data lives in the model, which
// outlives the page; the page keeps only its four dialog flags.
class MacBatteryImportView : public ScrollPage {
    Q_OBJECT
public:
    MacBatteryImportView(MacBatteryImport& model, std::shared_ptr<BatteryLogDialogs> dialogs, QWidget* parent = nullptr);

    void chooseLog(bool comparison);
    void handlePickedFile(const BatteryLogDialogs::Pick& pick);
    void exportReport();
    // The save dialog's answer: a path to write to, or "" when cancelled.
    void handleSavePath(const QString& path);

    bool choosingFile() const { return choosingFile_; }
    bool choosingComparison() const { return choosingComparison_; }
    bool exportingReport() const { return exportingReport_; }
    bool exportFailed() const { return exportFailed_; }

private:
    void refresh();
    void rebuildCards();
    QWidget* makeCard(const BatteryLogCardModel& card, const QString& name);

    MacBatteryImport& model_;
    std::shared_ptr<BatteryLogDialogs> dialogs_;
    bool choosingFile_ = false;
    bool choosingComparison_ = false;
    bool exportingReport_ = false;
    bool exportFailed_ = false;

    QWidget* chooseRow_ = nullptr;
    QWidget* progress_ = nullptr;
    QPushButton* clear_ = nullptr;
    QWidget* notice_ = nullptr;
    TextLabel* noticeText_ = nullptr;
    TextLabel* keptCaption_ = nullptr;
    QWidget* results_ = nullptr;
    QBoxLayout* cardsRow_ = nullptr;
    QWidget* resultButtons_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* removeComparison_ = nullptr;
    TextLabel* sameDevice_ = nullptr;
};

}  // namespace ui
