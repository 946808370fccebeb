#include "ui/listening/ListeningPageModel.h"

#include "platform/Text.h"
#include "ui/listening/ListeningTexts.h"

#include <algorithm>
#include <cmath>

namespace ui::listening {

PageState listeningPage(const PageInputs& in)
{
    PageState s;
    s.content = in.hasReport ? PageContent::report : in.isLoading ? PageContent::loading : PageContent::empty;
    s.bannerVisible = in.isImporting || in.importTask;
    s.importEnabled = !in.importTask;
    s.menuVisible = in.hasSavedReport;
    s.menuEnabled = !in.importTask;
    s.alertMessage = in.storeError ? in.storeError : in.localError;
    return s;
}

std::optional<size_t> shownDevice(const ::listening::ListeningReport& report, std::optional<int> selectedDevice)
{
    if (!selectedDevice || *selectedDevice < 0 || size_t(*selectedDevice) >= report.devices.size()) return std::nullopt;
    return size_t(*selectedDevice);
}

const ::listening::ListeningSummary& shownSummary(const ::listening::ListeningReport& report, std::optional<int> selectedDevice)
{
    const std::optional<size_t> shown = shownDevice(report, selectedDevice);
    return shown ? report.devices[*shown].summary : report.all;
}

QString deviceName(const ::listening::ListeningDevice& device)
{
    return device.name ? *device.name : L("未识别耳机");
}

SummaryTexts summaryTexts(const ::listening::ListeningReport& report, std::optional<int> selectedDevice, const QLocale& locale)
{
    SummaryTexts t;
    const std::optional<size_t> shown = shownDevice(report, selectedDevice);
    const ::listening::ListeningSummary& summary = shown ? report.devices[*shown].summary : report.all;
    t.filterTitle = shown ? deviceName(report.devices[*shown]) : L("全部耳机");
    t.total = durationText(summary.duration, locale);
    t.firstRecord = dateText(summary.firstRecord, reportZone(report.timeZoneIdentifier), locale);
    t.hasLevel = summary.averageDecibels.has_value();
    t.averageLevel = summary.averageDecibels ? averageLevelText(*summary.averageDecibels, locale) : L("无音量记录");
    return t;
}

std::vector<HeadphoneRowModel> headphoneRows(const ::listening::ListeningReport& report, std::optional<int> selectedDevice,
                                             const QLocale& locale)
{
    std::vector<HeadphoneRowModel> rows;
    const double total = report.all.duration;
    for (size_t i = 0; i < report.devices.size(); ++i) {
        const ::listening::ListeningDevice& d = report.devices[i];
        double share = total >= 1 ? d.summary.duration / total : d.summary.duration;
        share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
        rows.push_back({deviceName(d), durationText(d.summary.duration, locale), share,
                        selectedDevice && size_t(*selectedDevice) == i});
    }
    return rows;
}

std::optional<int> toggledDevice(std::optional<int> selectedDevice, int index)
{
    if (selectedDevice && *selectedDevice == index) return std::nullopt;
    return index;
}

}  // namespace ui::listening
