#include "ui/speedtest/SpeedTestTexts.h"

#include "platform/DateText.h"

#include "platform/ByteCount.h"
#include "platform/NumberFormat.h"
#include "ui/Theme.h"
#include "ui/kit/ChartKit.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>

namespace ui::speedtab {

namespace {
double megabits(double bytesPerSecond) { return bytesPerSecond * 8 / 1'000'000; }
}  // namespace

QString mbpsText(double bytesPerSecond)
{
    const double m = megabits(bytesPerSecond);
    return platform::formatFixed(m, m >= 100 ? 0 : 1);
}

QString latencyText(double milliseconds)
{
    return platform::formatFixed(std::round(milliseconds), 0) + QStringLiteral(" ms");
}

std::optional<QString> failureRateText(std::optional<std::int64_t> count, std::optional<std::int64_t> failures)
{
    if (!count || !failures || *count < 1 || *failures < 0 || *failures > *count) return std::nullopt;
    return percentText(double(*failures) / double(*count), 0);
}

bool isRunning(PhaseKind phase)
{
    return phase == PhaseKind::latency || phase == PhaseKind::download || phase == PhaseKind::upload;
}

QString phaseText(PhaseKind phase, bool wasCancelled)
{
    switch (phase) {
    case PhaseKind::idle: return wasCancelled ? QStringLiteral("已停止，可重新开始") : QStringLiteral("点下方按钮开始");
    case PhaseKind::latency: return QStringLiteral("正在测延迟…");
    case PhaseKind::download: return QStringLiteral("正在测下载…");
    case PhaseKind::upload: return QStringLiteral("正在测上传…");
    case PhaseKind::done: return QStringLiteral("下载速度");
    case PhaseKind::partial: return QStringLiteral("下载完成，上传未完成");
    case PhaseKind::failed: return QStringLiteral("测速失败");
    }
    return {};
}

QString startStopTitle(PhaseKind phase, bool hasBaseline)
{
    if (isRunning(phase)) return QStringLiteral("停止");
    if (hasBaseline) return QStringLiteral("开始对比复测");
    if (phase == PhaseKind::idle) return QStringLiteral("开始测速");
    return QStringLiteral("重新测速");
}

NetworkTestRoute shownRoute(PhaseKind phase, std::optional<NetworkTestRoute> testRoute, NetworkTestRoute resolved)
{
    if (phase == PhaseKind::idle) return resolved;
    return testRoute.value_or(resolved);
}

double displayedSpeed(PhaseKind phase, double liveSpeed, std::optional<double> download)
{
    switch (phase) {
    case PhaseKind::download:
    case PhaseKind::upload: return liveSpeed;
    case PhaseKind::done:
    case PhaseKind::partial: return download.value_or(0);
    default: return 0;
    }
}

double meterFraction(double bytesPerSecond)
{
    const double m = megabits(bytesPerSecond);
    if (!(m > 0.1)) return 0;
    return std::min(1.0, std::log10(10 * m) / 4);
}

QString serverName(NetworkTestRoute route)
{
    return route == NetworkTestRoute::international ? QStringLiteral("Cloudflare") : QStringLiteral("霁岩大陆节点");
}

QString originHost(const QString& origin) { return QUrl(origin).host(); }

QString serverHost(NetworkTestRoute route, const speedtest::SpeedTestEndpoints& endpoints)
{
    return originHost(route == NetworkTestRoute::international ? endpoints.speedTestServiceOrigin
                                                               : endpoints.makerSiteOrigin);
}

QString meteredMessage(NetworkTestRoute route)
{
    return QStringLiteral("测速会连接 ") + serverName(route) + QStringLiteral("，下载和上传合计最多约 128 MB，另有少量请求开销。");
}

QString dataUsedText(bool hasFinishedRecord, std::int64_t bytesUsed)
{
    if (!hasFinishedRecord || bytesUsed < 1) return {};
    return QStringLiteral("本次测速用掉约 ") + platform::byteCountText(bytesUsed, platform::ByteCountStyle::File)
           + QStringLiteral(" 流量");
}

GaugeArc gaugeTrack() { return {225 * 16, -270 * 16}; }

std::optional<GaugeArc> gaugeProgress(double fraction)
{
    if (!(fraction > 0)) return std::nullopt;
    return GaugeArc{225 * 16, -int(std::lround(270 * 16 * std::min(1.0, fraction)))};
}

ProbeValue probeValue(std::optional<double> milliseconds, PhaseKind phase)
{
    if (milliseconds) {
        const double ms = *milliseconds;
        const QColor c = ms < 50 ? color(Palette::green) : ms < 150 ? color(Palette::yellow) : colors::systemRed;
        return {ProbeValue::Look::text, latencyText(ms), c};
    }
    if (phase == PhaseKind::idle) return {ProbeValue::Look::text, QStringLiteral("--"), colors::tertiaryText};
    if (phase == PhaseKind::latency) return {ProbeValue::Look::spinner, {}, {}};
    return {ProbeValue::Look::text, QStringLiteral("连不上"), colors::systemRed};
}

std::optional<NetworkNote> networkNote(const QString& baseline, const QString& retest)
{
    if (baseline == retest) {
        if (baseline == QStringLiteral("Wi\u2011Fi"))
            return NetworkNote{QStringLiteral("只识别到 Wi\u2011Fi 连接类型，请自行确认两次是否使用同一网络。"), false};
        return std::nullopt;
    }
    return NetworkNote{QStringLiteral("两次测试识别到的网络不同。"), true};
}

std::optional<QString> meteredNote(std::optional<bool> baseline, std::optional<bool> retest)
{
    if (!baseline && retest) return QStringLiteral("基准记录缺少计费网络设置。");
    if (baseline && (!retest || *retest != *baseline)) return QStringLiteral("两次测试的计费网络设置不同，传输上限可能不同。");
    return std::nullopt;
}

NetworkTestRoute recordRoute(const SpeedTestRecord& record)
{
    return record.route.value_or(NetworkTestRoute::international);
}

std::vector<SpeedTestRecord> routeRecords(const std::vector<SpeedTestRecord>& records, NetworkTestRoute route)
{
    std::vector<SpeedTestRecord> out;
    for (const auto& r : records)
        if (recordRoute(r) == route) out.push_back(r);
    return out;
}

std::size_t shownRowCount(std::size_t recordCount, bool showingAll)
{
    return showingAll || recordCount < 6 ? recordCount : 5;
}

std::optional<QString> showAllTitle(std::size_t recordCount, bool showingAll)
{
    if (recordCount < 6) return std::nullopt;
    return showingAll ? QStringLiteral("收起") : QStringLiteral("显示全部 %1 次").arg(qlonglong(recordCount));
}

std::vector<NetworkAverage> networkAverages(const std::vector<SpeedTestRecord>& records)
{
    struct Sum {
        std::size_t count = 0, uploads = 0;
        double download = 0, upload = 0;
    };
    // QString's operator< compares UTF-16 units; the labels hold no surrogates, so that is code-point order.
    std::map<QString, Sum> groups;
    for (const auto& r : records) {
        auto& s = groups[r.network];
        ++s.count;
        s.download += r.download;
        if (r.upload) {
            ++s.uploads;
            s.upload += *r.upload;
        }
    }
    std::vector<NetworkAverage> out;
    if (groups.size() < 2) return out;
    for (const auto& [network, s] : groups) {
        NetworkAverage a{network, s.count, s.download / double(s.count), std::nullopt};
        if (s.uploads > 0) a.upload = s.upload / double(s.uploads);
        out.push_back(a);
    }
    return out;
}

std::vector<TrendPoint> trendPoints(const std::vector<SpeedTestRecord>& records)
{
    const std::size_t n = std::min(records.size(), trendLimit);
    std::vector<TrendPoint> points;
    int segment = 1;
    for (std::size_t k = n; k-- > 0;) {
        const auto& r = records[k];
        TrendPoint p;
        p.download = megabits(r.download);
        if (r.upload) p.upload = megabits(*r.upload);
        else ++segment;
        p.uploadSegment = segment;
        points.push_back(p);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool last = i + 1 == points.size();
        points[i].downloadDot = last;
        const bool before = i > 0 && points[i - 1].upload;
        const bool after = !last && points[i + 1].upload;
        points[i].uploadDot = points[i].upload && (last || (!before && !after));
    }
    return points;
}

std::vector<QString> trendXLabels(std::size_t pointCount)
{
    if (pointCount == 0) return {};
    const QLocale locale;
    if (pointCount == 1) return {locale.toString(1)};
    return {locale.toString(1), locale.toString(qlonglong(pointCount))};
}

std::vector<double> trendYTicks(const std::vector<TrendPoint>& points)
{
    double high = 0;
    for (const auto& p : points) {
        high = std::max(high, p.download);
        if (p.upload) high = std::max(high, *p.upload);
    }
    if (!(high > 0)) high = 1;
    auto ticks = chart::niceTicks(0, high, 4);
    // The top mark covers the largest value so that no line leaves the plot.
    if (ticks.size() >= 2 && ticks.back() < high) ticks.push_back(ticks.back() + (ticks[1] - ticks[0]));
    if (ticks.empty() || ticks.front() != 0) ticks.insert(ticks.begin(), 0);
    return ticks;
}

QString trendYLabel(double value)
{
    const double whole = std::round(value);
    return QLocale().toString(value, 'f', std::fabs(value - whole) < 1e-9 ? 0 : 1);
}

}  // namespace ui::speedtab

namespace ui::speedtab {

QString recordDateText(Date date) { return platform::dateText(date, platform::DateStyle::monthDayTime); }

}  // namespace ui::speedtab

namespace ui::speedtab {

std::vector<ComparisonRowTexts> comparisonRows(const SpeedTestRecord& baseline, const SpeedTestRecord& retest)
{
    const auto mbps = [](std::optional<double> v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return mbpsText(*v) + QStringLiteral(" Mbps");
    };
    const auto latency = [](std::optional<double> v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return latencyText(*v);
    };
    return {
        {QStringLiteral("下载"), mbps(baseline.download), mbps(retest.download)},
        {QStringLiteral("上传"), mbps(baseline.upload), mbps(retest.upload)},
        {QStringLiteral("节点延迟"), latency(baseline.latency), latency(retest.latency)},
        {QStringLiteral("网站探测失败率"), failureRateText(baseline.probeCount, baseline.probeFailures),
         failureRateText(retest.probeCount, retest.probeFailures)},
    };
}

QString baselineServerLine(const SpeedTestRecord& baseline)
{
    return serverName(recordRoute(baseline)) + QStringLiteral(" · 每个方向最长 8 秒");
}

QString comparisonDateText(Date date) { return platform::dateText(date, platform::DateStyle::dateTime); }

}  // namespace ui::speedtab
