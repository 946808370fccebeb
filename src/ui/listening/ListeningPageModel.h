#pragma once

#include "listening/ListeningReport.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

// What the listening tab shows for the store's values and the tab's own state: pure functions, so
// the rules are tested without widgets.
namespace ui::listening {

enum class PageContent { loading, empty, report };

struct PageInputs {
    bool hasReport = false;
    bool isLoading = false;
    bool isImporting = false;     // the store's flag
    bool importTask = false;      // the tab's own import is under way
    bool hasSavedReport = false;
    std::optional<QString> storeError;
    std::optional<QString> localError;
};

struct PageState {
    PageContent content = PageContent::loading;
    bool bannerVisible = false;
    bool importEnabled = true;   // the empty state's button
    bool menuVisible = false;    // "管理报告"
    bool menuEnabled = true;
    std::optional<QString> alertMessage;  // the store's failure before the tab's own
    bool operator==(const PageState&) const = default;
};

PageState listeningPage(const PageInputs& in);

// The headphone shown by the filter: only an index inside the report's list counts.
std::optional<size_t> shownDevice(const ::listening::ListeningReport& report, std::optional<int> selectedDevice);
const ::listening::ListeningSummary& shownSummary(const ::listening::ListeningReport& report, std::optional<int> selectedDevice);

// A headphone's name as shown: "未识别耳机" for the group without one.
QString deviceName(const ::listening::ListeningDevice& device);

struct SummaryTexts {
    QString filterTitle;       // the shown headphone, or "全部耳机"
    QString total;             // "累计聆听时长"'s figure
    QString firstRecord;       // "最早的记录"
    QString averageLevel;      // "等效平均音量", or "无音量记录"
    bool hasLevel = false;
    bool operator==(const SummaryTexts&) const = default;
};
SummaryTexts summaryTexts(const ::listening::ListeningReport& report, std::optional<int> selectedDevice,
                          const QLocale& locale = QLocale());

struct HeadphoneRowModel {
    QString name;
    QString duration;
    double share = 0;   // 0…1: of all listening time, or the time itself when that total is under a second
    bool selected = false;
    bool operator==(const HeadphoneRowModel&) const = default;
};
// One row per headphone group, in the report's order, whatever the filter shows.
std::vector<HeadphoneRowModel> headphoneRows(const ::listening::ListeningReport& report, std::optional<int> selectedDevice,
                                             const QLocale& locale = QLocale());

// Choosing the selected row again goes back to all headphones.
std::optional<int> toggledDevice(std::optional<int> selectedDevice, int index);

}  // namespace ui::listening
