#pragma once

#include "monitor/Formatters.h"
#include "speedtest/SpeedTest.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

// What the speed-test tab, its history panel and its comparison block show, as pure functions of the
// model's values. The widgets only draw these.
namespace ui::speedtab {

using speedtest::NetworkTestRoute;
using speedtest::SpeedTestRecord;
using PhaseKind = speedtest::SpeedTest::Phase::Kind;

// A rate in bytes per second as decimal megabits per second, without unit: "%.0f" from 100 up, else "%.1f".
QString mbpsText(double bytesPerSecond);
// Milliseconds rounded half away from zero, then " ms".
QString latencyText(double milliseconds);
// The share of failed probes as a whole percent; empty when the counts are missing or make no sense.
std::optional<QString> failureRateText(std::optional<std::int64_t> count, std::optional<std::int64_t> failures);

bool isRunning(PhaseKind phase);
QString phaseText(PhaseKind phase, bool wasCancelled);
QString startStopTitle(PhaseKind phase, bool hasBaseline);
// The route whose server the page names: the chosen one while idle, else the test's own.
NetworkTestRoute shownRoute(PhaseKind phase, std::optional<NetworkTestRoute> testRoute, NetworkTestRoute resolved);
double displayedSpeed(PhaseKind phase, double liveSpeed, std::optional<double> download);
// 0…1 on a log scale: 1 Mbit/s a quarter, 10 half, 100 three quarters, 1000 the whole.
double meterFraction(double bytesPerSecond);
QString serverName(NetworkTestRoute route);
// The host of an origin such as "https://example.com:8443".
QString originHost(const QString& origin);
QString serverHost(NetworkTestRoute route, const speedtest::SpeedTestEndpoints& endpoints);
QString meteredMessage(NetworkTestRoute route);
// "本次测速用掉约 12.3 MB 流量", or empty without a finished record or with nothing used.
QString dataUsedText(bool hasFinishedRecord, std::int64_t bytesUsed);

// The gauge's arcs in Qt's angles (1/16 degree, counter-clockwise from three o'clock): both begin at
// the lower left and run clockwise over the top.
struct GaugeArc {
    int startAngle = 0;
    int spanAngle = 0;
    bool operator==(const GaugeArc&) const = default;
};
GaugeArc gaugeTrack();
// Empty when the fraction draws nothing.
std::optional<GaugeArc> gaugeProgress(double fraction);

// One probe row's value.
struct ProbeValue {
    enum class Look { text, spinner };
    Look look = Look::text;
    QString text;
    QColor color;
    bool operator==(const ProbeValue&) const = default;
};
ProbeValue probeValue(std::optional<double> milliseconds, PhaseKind phase);

// The comparison block's notes.
struct NetworkNote {
    QString text;
    bool warning = false;  // orange, with the exclamation symbol
    bool operator==(const NetworkNote&) const = default;
};
std::optional<NetworkNote> networkNote(const QString& baseline, const QString& retest);
std::optional<QString> meteredNote(std::optional<bool> baseline, std::optional<bool> retest);
// A record without a route is an international one.
NetworkTestRoute recordRoute(const SpeedTestRecord& record);

// History panel.
std::vector<SpeedTestRecord> routeRecords(const std::vector<SpeedTestRecord>& records, NetworkTestRoute route);
std::size_t shownRowCount(std::size_t recordCount, bool showingAll);
// Empty below 6 records.
std::optional<QString> showAllTitle(std::size_t recordCount, bool showingAll);

struct NetworkAverage {
    QString network;
    std::size_t count = 0;
    double download = 0;
    std::optional<double> upload;
    bool operator==(const NetworkAverage&) const = default;
};
// Per network label in code-point order; empty when fewer than two labels.
std::vector<NetworkAverage> networkAverages(const std::vector<SpeedTestRecord>& records);

// The trend chart's points, oldest first, values in megabits per second.
struct TrendPoint {
    double download = 0;
    std::optional<double> upload;
    int uploadSegment = 0;
    bool uploadDot = false;
    bool downloadDot = false;
    bool operator==(const TrendPoint&) const = default;
};
inline constexpr std::size_t trendLimit = 30;
std::vector<TrendPoint> trendPoints(const std::vector<SpeedTestRecord>& routeRecords);
// The x labels at the first and last point.
std::vector<QString> trendXLabels(std::size_t pointCount);
// The y marks, including 0, over the points' values.
std::vector<double> trendYTicks(const std::vector<TrendPoint>& points);
QString trendYLabel(double value);

}  // namespace ui::speedtab

namespace ui::speedtab {
// A record's date: abbreviated month, day, hour and minute in the user's locale.
QString recordDateText(Date date);
}  // namespace ui::speedtab

namespace ui::speedtab {
// The comparison block's rows for a baseline and its retest.
struct ComparisonRowTexts {
    QString title;
    std::optional<QString> before, after;
    bool operator==(const ComparisonRowTexts&) const = default;
};
std::vector<ComparisonRowTexts> comparisonRows(const SpeedTestRecord& baseline, const SpeedTestRecord& retest);
// "Cloudflare · 每个方向最长 8 秒" for the baseline's route.
QString baselineServerLine(const SpeedTestRecord& baseline);
// Abbreviated date and short time, for the comparison block.
QString comparisonDateText(Date date);
}  // namespace ui::speedtab
