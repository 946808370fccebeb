/*
 * Tests the pure functions that turn speed-test phases, settings and records into the tab's texts,
 * colours, gauge arcs and chart data, with no widgets involved. Rates are held in bytes per
 * second. The record helper takes Mbps and converts them, so each case can state its speeds in
 * Mbps. Records go in newest first, as they are stored, and the trend functions turn that order
 * around.
 */
#include "ui/Theme.h"
#include "ui/speedtest/SpeedTestTexts.h"

#include <gtest/gtest.h>

using namespace ui::speedtab;
using speedtest::NetworkTestRoute;

namespace {

// Mbps times 1e6 / 8 gives bytes per second, for example 100 Mbps becomes 12,500,000. A missing
// upload stays unset. Each record gets a fresh id so tests can tell records apart.
SpeedTestRecord record(double downloadMbps, std::optional<double> uploadMbps, QString network = QStringLiteral("Wi\u2011Fi"),
                       std::optional<NetworkTestRoute> route = NetworkTestRoute::international)
{
    SpeedTestRecord r;
    r.id = QUuid::createUuid();
    r.download = downloadMbps * 1e6 / 8;
    if (uploadMbps) r.upload = *uploadMbps * 1e6 / 8;
    r.network = std::move(network);
    r.route = route;
    return r;
}

}  // namespace

TEST(SpeedTestTexts, MbpsText)
{
    // The first value of each pair is in bytes per second: 12,500,000 is 100 Mbps and shows with
    // no decimal, but 12,495,000 is 99.96 Mbps and shows "100.0". So the whole-number form starts
    // at 100 Mbps, judged before rounding; lower rates, down to 0, keep one decimal.
    const std::pair<double, const char*> cases[] = {
        {12'500'000, "100"}, {12'495'000, "100.0"}, {12'437'500, "99.5"}, {125'000'000, "1000"},
        {1'250'000, "10.0"}, {0, "0.0"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(mbpsText(rate), QString::fromUtf8(text)) << rate;
}

TEST(SpeedTestTexts, LatencyAndFailureRate)
{
    // Latency rounds to whole milliseconds: 49.5 becomes 50 and 149.4 becomes 149.
    EXPECT_EQ(latencyText(49.5), "50 ms");
    EXPECT_EQ(latencyText(149.4), "149 ms");
    // The first argument acts as the attempts and the second as the failures: 1 of 4 gives 25%.
    // Any of these gives no text: no attempts, more failures than attempts, negative failures, or
    // either value missing.
    EXPECT_EQ(failureRateText(4, 1), "25%");
    EXPECT_EQ(failureRateText(3, 0), "0%");
    EXPECT_EQ(failureRateText(0, 0), std::nullopt);
    EXPECT_EQ(failureRateText(4, 5), std::nullopt);
    EXPECT_EQ(failureRateText(4, -1), std::nullopt);
    EXPECT_EQ(failureRateText(std::nullopt, 1), std::nullopt);
    EXPECT_EQ(failureRateText(4, std::nullopt), std::nullopt);
}

TEST(SpeedTestTexts, PhaseTextsAndTitles)
{
    // With the second argument true, idle shows the stopped text instead of the start prompt.
    EXPECT_EQ(phaseText(PhaseKind::idle, true), "已停止，可重新开始");
    EXPECT_EQ(phaseText(PhaseKind::idle, false), "点下方按钮开始");
    EXPECT_EQ(phaseText(PhaseKind::latency, true), "正在测延迟…");
    EXPECT_EQ(phaseText(PhaseKind::partial, false), "下载完成，上传未完成");
    EXPECT_EQ(phaseText(PhaseKind::failed, false), "测速失败");
    // Failed and partial runs share one retry title; a finished run with the second argument true
    // offers the comparison retest.
    EXPECT_EQ(startStopTitle(PhaseKind::download, true), "停止");
    EXPECT_EQ(startStopTitle(PhaseKind::done, true), "开始对比复测");
    EXPECT_EQ(startStopTitle(PhaseKind::idle, false), "开始测速");
    EXPECT_EQ(startStopTitle(PhaseKind::failed, false), "重新测速");
    EXPECT_EQ(startStopTitle(PhaseKind::partial, false), "重新测速");
}

TEST(SpeedTestTexts, ShownRouteAndDisplayedSpeed)
{
    // While idle the second route, the chosen one, is shown; once done the first route, the
    // result's own, is shown; a missing first route falls back to the second.
    EXPECT_EQ(shownRoute(PhaseKind::idle, NetworkTestRoute::mainland, NetworkTestRoute::international),
              NetworkTestRoute::international);
    EXPECT_EQ(shownRoute(PhaseKind::done, NetworkTestRoute::mainland, NetworkTestRoute::international),
              NetworkTestRoute::mainland);
    EXPECT_EQ(shownRoute(PhaseKind::failed, std::nullopt, NetworkTestRoute::mainland), NetworkTestRoute::mainland);
    // The upload phase shows the first value and partial shows the second; done with no second
    // value shows 0, as does the latency phase.
    EXPECT_EQ(displayedSpeed(PhaseKind::upload, 7, 9), 7);
    EXPECT_EQ(displayedSpeed(PhaseKind::partial, 7, 9), 9);
    EXPECT_EQ(displayedSpeed(PhaseKind::done, 7, std::nullopt), 0);
    EXPECT_EQ(displayedSpeed(PhaseKind::latency, 7, 9), 0);
}

TEST(SpeedTestTexts, GaugeFractionAndAngles)
{
    // The scale is logarithmic: each decade from 1 to 1000 Mbps adds 0.25, and it is clamped to 0
    // below 1 Mbps and to 1 above 1000 Mbps, so 0.1 gives 0 and 5000 gives 1.
    const std::pair<double, double> cases[] = {{0, 0}, {0.1, 0}, {1, 0.25}, {10, 0.5}, {100, 0.75}, {1000, 1}, {5000, 1}};
    for (const auto& [mbps, fraction] : cases) EXPECT_NEAR(meterFraction(mbps * 1e6 / 8), fraction, 1e-12) << mbps;
    // Angles are in sixteenths of a degree, as QPainter arcs use them: the track starts at 225°
    // and sweeps 270° clockwise. A quarter fraction sweeps -67.5° × 16 = -1080.
    EXPECT_EQ(gaugeTrack(), (GaugeArc{225 * 16, -270 * 16}));
    // A zero fraction draws no progress arc, and a full fraction draws exactly the track.
    EXPECT_EQ(gaugeProgress(0), std::nullopt);
    EXPECT_EQ(gaugeProgress(0.25), (GaugeArc{225 * 16, -1080}));
    EXPECT_EQ(gaugeProgress(1), gaugeTrack());
}

TEST(SpeedTestTexts, ProbeValues)
{
    struct Case {
        std::optional<double> ms;
        PhaseKind phase;
        const char* text;
        QColor color;
    };
    // Colour follows the unrounded latency: below 50 ms is green, 50 up to 150 ms is yellow, and
    // 150 ms and more is red. So 49.9 shows "50 ms" yet stays green. A missing value shows dashes
    // while idle and a red failure text once done.
    const Case cases[] = {
        {49.9, PhaseKind::done, "50 ms", ui::color(Palette::green)},
        {50, PhaseKind::done, "50 ms", ui::color(Palette::yellow)},
        {149.6, PhaseKind::latency, "150 ms", ui::color(Palette::yellow)},
        {150, PhaseKind::done, "150 ms", ui::colors::systemRed},
        {std::nullopt, PhaseKind::idle, "--", ui::colors::tertiaryText},
        {std::nullopt, PhaseKind::done, "连不上", ui::colors::systemRed},
    };
    for (const auto& c : cases) {
        const auto v = probeValue(c.ms, c.phase);
        EXPECT_EQ(v.text, QString::fromUtf8(c.text));
        EXPECT_EQ(v.color, c.color) << c.text;
    }
    // A missing value during the latency phase shows a spinner instead of text.
    EXPECT_EQ(probeValue(std::nullopt, PhaseKind::latency).look, ProbeValue::Look::spinner);
}

TEST(SpeedTestTexts, ServerAndNotes)
{
    speedtest::SpeedTestEndpoints e;
    e.makerSiteOrigin = QStringLiteral("https://maker.example:8443");
    e.speedTestServiceOrigin = QStringLiteral("https://speed.example");
    // Only the host of the route's origin is shown, with scheme and port dropped; mainland uses
    // the maker site's origin and international the service's origin.
    EXPECT_EQ(serverHost(NetworkTestRoute::mainland, e), "maker.example");
    EXPECT_EQ(serverHost(NetworkTestRoute::international, e), "speed.example");
    EXPECT_EQ(meteredMessage(NetworkTestRoute::international),
              "测速会连接 Cloudflare，下载和上传合计最多约 128 MB，另有少量请求开销。");
    // Megabytes are decimal: 12,300,000 bytes gives 12.3 MB. Zero bytes, or a false first
    // argument, gives an empty string.
    EXPECT_EQ(dataUsedText(true, 12'300'000), "本次测速用掉约 12.3 MB 流量");
    EXPECT_EQ(dataUsedText(true, 0), "");
    EXPECT_EQ(dataUsedText(false, 5000), "");

    // The network names use a non-breaking hyphen (U+2011), so the literals must match it exactly.
    const QString wifi = QStringLiteral("Wi\u2011Fi");
    EXPECT_EQ(networkNote(wifi, wifi)->text, "只识别到 Wi\u2011Fi 连接类型，请自行确认两次是否使用同一网络。");
    // Two identical wired labels need no note; differing labels give a warning note.
    EXPECT_EQ(networkNote("有线网络", "有线网络"), std::nullopt);
    EXPECT_TRUE(networkNote(wifi, "有线网络")->warning);
    // A missing first value against a known second gives the missing-in-baseline text, and both
    // missing give none. A known first value that differs from the second, or that has no second
    // value, gives the differ text. Equal values give none.
    EXPECT_EQ(meteredNote(std::nullopt, true), "基准记录缺少计费网络设置。");
    EXPECT_EQ(meteredNote(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(meteredNote(false, std::nullopt), "两次测试的计费网络设置不同，传输上限可能不同。");
    EXPECT_EQ(meteredNote(false, true), "两次测试的计费网络设置不同，传输上限可能不同。");
    EXPECT_EQ(meteredNote(true, true), std::nullopt);
}

TEST(SpeedTestTexts, RowsAndShowAll)
{
    // Five rows show while collapsed. The show-all title names the total only when there are more
    // than five, and once expanded it turns into the collapse title; five or fewer give no title
    // at all.
    const std::tuple<std::size_t, bool, std::size_t, const char*> cases[] = {
        {5, false, 5, nullptr}, {6, false, 5, "显示全部 6 次"}, {6, true, 6, "收起"}, {40, false, 5, "显示全部 40 次"},
        {3, true, 3, nullptr},
    };
    for (const auto& [count, all, rows, title] : cases) {
        EXPECT_EQ(shownRowCount(count, all), rows) << count;
        EXPECT_EQ(showAllTitle(count, all), title ? std::optional(QString::fromUtf8(title)) : std::nullopt) << count;
    }
}

TEST(SpeedTestTexts, RouteRecordsCountRouteLessAsInternational)
{
    // Order is kept, and a record with no route counts as international, so the international list
    // starts with the route-less record.
    const std::vector<SpeedTestRecord> all = {record(1, 1, "a", NetworkTestRoute::mainland), record(2, 2, "a", std::nullopt),
                                              record(3, 3, "a", NetworkTestRoute::international)};
    EXPECT_EQ(routeRecords(all, NetworkTestRoute::mainland).size(), 1u);
    const auto intl = routeRecords(all, NetworkTestRoute::international);
    ASSERT_EQ(intl.size(), 2u);
    EXPECT_EQ(intl[0].id, all[1].id);
}

TEST(SpeedTestTexts, NetworkAveragesInCodePointOrder)
{
    // Records from only one network produce no averages.
    const std::vector<SpeedTestRecord> one = {record(10, 1, "蜂窝网络"), record(20, 2, "蜂窝网络")};
    EXPECT_TRUE(networkAverages(one).empty());

    // Sorting is by code point, so the ASCII Wi‑Fi label comes before the Chinese labels.
    const std::vector<SpeedTestRecord> all = {
        record(10, std::nullopt, "蜂窝网络"), record(30, 4, "蜂窝网络"), record(5, std::nullopt, "有线网络"),
        record(8, 2, "其他网络"), record(100, 50, QStringLiteral("Wi\u2011Fi")),
    };
    const auto a = networkAverages(all);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].network, QStringLiteral("Wi\u2011Fi"));
    EXPECT_EQ(a[1].network, "其他网络");
    EXPECT_EQ(a[2].network, "有线网络");
    EXPECT_EQ(a[3].network, "蜂窝网络");
    EXPECT_EQ(a[3].count, 2u);
    // Cellular download averages (10 + 30) / 2 = 20; its upload comes from the one record that has
    // it, 4. The wired record has no upload at all, so its upload stays empty.
    EXPECT_EQ(mbpsText(a[3].download), "20.0");
    EXPECT_EQ(mbpsText(*a[3].upload), "4.0");  // the record without upload is left out
    EXPECT_EQ(a[2].upload, std::nullopt);
}

TEST(SpeedTestTexts, TrendSegmentsAndDots)
{
    // Newest first in the store: the chart reverses them.
    const std::vector<SpeedTestRecord> records = {record(5, 5), record(4, std::nullopt), record(3, 3),
                                                  record(2, std::nullopt), record(1, 1)};
    // Points come out oldest first and in Mbps, so p[0] is the 1 Mbps record.
    const auto p = trendPoints(records);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_DOUBLE_EQ(p[0].download, 1);
    // After the reversal, uploads are missing at indices 1 and 3, and each gap starts a new
    // segment that the gap point shares with the point after it, giving 1, 2, 2, 3, 3.
    const int segments[] = {1, 2, 2, 3, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i].uploadSegment, segments[i]) << i;
        // As these cases show, a dot marks the newest point and any upload point with no upload
        // neighbour; downloads are all present, so only the last one gets a dot.
        EXPECT_EQ(p[i].uploadDot, i % 2 == 0) << i;
        EXPECT_EQ(p[i].downloadDot, i == 4) << i;
    }
    const std::vector<SpeedTestRecord> joined = {record(3, 3), record(2, 2), record(1, std::nullopt)};
    // Reversed, q[1] and q[2] both have uploads and join in one segment, so only the newest, q[2],
    // gets a dot.
    const auto q = trendPoints(joined);
    EXPECT_FALSE(q[1].uploadDot);
    EXPECT_TRUE(q[2].uploadDot);
    EXPECT_EQ(q[1].uploadSegment, q[2].uploadSegment);
}

TEST(SpeedTestTexts, TrendAxes)
{
    std::vector<SpeedTestRecord> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(record(10 + i, 5));
    const auto points = trendPoints(forty);
    // Only 30 points are kept. The store lists newest first, so these are the first 30 records, 10
    // to 39 Mbps.
    EXPECT_EQ(points.size(), 30u);
    // The x axis labels only the first and last positions.
    EXPECT_EQ(trendXLabels(points.size()), (std::vector<QString>{"1", "30"}));
    EXPECT_EQ(trendXLabels(2), (std::vector<QString>{"1", "2"}));
    const auto ticks = trendYTicks(points);
    ASSERT_FALSE(ticks.empty());
    // The y ticks start at 0 and reach at least the highest value, 39.
    EXPECT_EQ(ticks.front(), 0);
    EXPECT_GE(ticks.back(), 39);  // the newest 30 of 10…49 Mbps
    // Whole values print without a decimal; fractions keep one.
    EXPECT_EQ(trendYLabel(20), "20");
    EXPECT_EQ(trendYLabel(2.5), "2.5");
}
