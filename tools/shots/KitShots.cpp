// Pictures of the shared components and the live charts.
#include "KitShots.h"
#include "ShotFile.h"

#include "ui/kit/Kit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

using namespace ui;

// Takes ownership of the widget. It grabs the widget at the size its layout asks for, then deletes
// it with all its children, so callers must not use it or its contents afterwards.
bool save(QWidget* w, const QString& path)
{
    w->ensurePolished();
    w->adjustSize();
    QApplication::processEvents();
    const bool ok = writeShot(w->grab(), path);
    delete w;  // each page is drawn once
    return ok;
}

// Makes count samples one second apart, ending at end, with the index as the first field. Each
// value is base plus a sine over period samples plus a fixed pseudo-noise from sines of the index,
// floored at 0. wave(60, …) spans end − 59 to end, and wave(1, 3000, 0, 1, 0) is one sample of
// 3000 at end.
std::vector<Sample> wave(int count, double base, double swing, double period, double noise, Date end = Date{800000000})
{
    std::vector<Sample> out;
    for (int i = 0; i < count; ++i) {
        const double t = i;
        double v = base + swing * std::sin(t / period * 2 * M_PI) + noise * std::sin(t * 12.9898) * std::cos(t * 4.1414);
        out.push_back({i, std::max(0.0, v), end - double(count - 1 - i)});
    }
    return out;
}

// Wraps content in a frame that paints the window colour, with 20 px margins and a fixed width.
// The frame becomes the content's parent.
QWidget* page(QWidget* content, int width)
{
    auto* frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, colors::windowBackground);
    frame->setPalette(p);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(20, 20, 20, 20);
    box->addWidget(content);
    frame->setFixedWidth(width);
    return frame;
}

// Opening a link does nothing.
struct NullNavigator : Navigator {
    void openUrl(const QUrl&) override {}
};

}  // namespace

bool saveKitShots(const QString& out)
{
    bool ok = true;
    // Static, so it lasts for the whole program, longer than any widget made here.
    static NullNavigator navigator;

    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setSpacing(14);
    cells->setContentsMargins(0, 0, 0, 0);

    auto* numbers = new MetricCard(QStringLiteral("CPU"), QStringLiteral("cpu"), color(Palette::green));
    numbers->addContent(new BigValue(QStringLiteral("23%"), QStringLiteral("最近 60 秒峰值 61%")));
    // The loads include 0 and one value above 1, namely 1.3.
    numbers->addContent(new CoreBars({0.05, 0.3, 0.52, 0.79, 0.8, 1.3, 0, 0.12, 0.47, 0.66}));
    numbers->addContent(new InfoRow(QStringLiteral("用户"), QStringLiteral("16.1%"), color(Palette::green)));
    numbers->addContent(new InfoRow(QStringLiteral("系统"), QStringLiteral("6.9%"), color(Palette::green, 0.5)));
    numbers->addContent(new InfoRow(QStringLiteral("平均负载（1 / 5 / 15 分钟）"), QStringLiteral("2.35 / 2.10 / 1.98")));
    cells->addWidget(numbers, 0, 0);

    auto* bars = new MetricCard(QStringLiteral("电池"), QStringLiteral("battery.100.bolt"), color(Palette::green));
    bars->addContent(new BigValue(QStringLiteral("82%"), QStringLiteral("正在充电")));
    bars->addContent(new SegmentedBar({{0.82, color(Palette::green)}}));
    bars->addContent(new SegmentedBar({{0.45, color(Palette::purple)}, {0.2, color(Palette::purple, 0.4)}}));
    // A tiny 0.001 segment and a zero segment come before an ordinary one.
    bars->addContent(new SegmentedBar({{0.001, colors::systemRed}, {0, Qt::white}, {0.3, color(Palette::blue)}}, nullptr, 6));
    // These segments add up to 1.3, more than a full bar.
    bars->addContent(new SegmentedBar({{0.7, color(Palette::yellow)}, {0.6, color(Palette::orange)}}));
    auto* tagRow = new QWidget;
    auto* tagBox = new QHBoxLayout(tagRow);
    tagBox->setContentsMargins(0, 0, 0, 0);
    tagBox->addWidget(new Tag(QStringLiteral("低电量模式")));
    tagBox->addStretch(1);
    bars->addContent(tagRow);
    bars->addContent(new InfoRow(QStringLiteral("剩余可用"), QStringLiteral("2 小时 5 分")));
    cells->addWidget(bars, 0, 1);

    auto* speeds = new MetricCard(QStringLiteral("网络 · Wi‑Fi"), QStringLiteral("network"), color(Palette::blue));
    auto* speedRow = new QWidget;
    auto* speedBox = new QHBoxLayout(speedRow);
    speedBox->setContentsMargins(0, 0, 0, 0);
    speedBox->setSpacing(24);
    speedBox->addWidget(new SpeedValue(QStringLiteral("arrow.down"), color(Palette::blue), 1.6 * 1048576));
    speedBox->addWidget(new SpeedValue(QStringLiteral("arrow.up"), color(Palette::orange), 220 * 1024));
    speedBox->addStretch(1);
    speeds->addContent(speedRow);
    // A placeholder with its default contents.
    speeds->addContent(new PlaceholderText);
    speeds->addContent(new PrivacyPolicyLink(navigator, QStringLiteral("https://example.org")));
    cells->addWidget(speeds, 1, 0);

    auto* disk = new MetricCard(QStringLiteral("磁盘"), QStringLiteral("internaldrive"), color(Palette::yellow));
    // One reading has a third figure and the other has none.
    disk->addContent(new StorageBreakdown(StorageReading{994'662'584'320, 412'318'000'000, 38'500'000'000}));
    disk->addContent(new StorageBreakdown(StorageReading{500'000'000'000, 120'000'000'000, std::nullopt}));
    cells->addWidget(disk, 1, 1);
    // The frame takes the grid as a child, so save frees the whole grid of cards.
    ok &= save(page(grid, 900), out + QStringLiteral("/kit.png"));

    // Han, Latin letters and digits in one label, in each text style: one family, one weight, one
    // baseline (compare at QT_SCALE_FACTOR=2 too).
    auto* type = new QWidget;
    auto* typeBox = new QVBoxLayout(type);
    typeBox->setContentsMargins(0, 0, 0, 0);
    typeBox->setSpacing(8);
    // Five text styles, each on its own row.
    const std::pair<const char*, TextStyle> styles[] = {
        {"title2", TextStyle::title2}, {"headline", TextStyle::headline}, {"body", TextStyle::body},
        {"subheadline", TextStyle::subheadline}, {"caption", TextStyle::caption}};
    for (const auto& [name, style] : styles) {
        auto* row = new QWidget;
        auto* rowBox = new QHBoxLayout(row);
        rowBox->setContentsMargins(0, 0, 0, 0);
        rowBox->setSpacing(14);
        // Each row begins with the style's name, in the caption style and tertiary colour.
        rowBox->addWidget(new TextLabel(QString::fromLatin1(name), textFont(TextStyle::caption), colors::tertiaryText));
        rowBox->addWidget(new TextLabel(QStringLiteral("321 次"), style));
        rowBox->addWidget(new TextLabel(QStringLiteral("铠侠（Kioxia）"), style));
        rowBox->addWidget(new TextLabel(QStringLiteral("9812 小时"), style));
        auto* label = new TextLabel(QStringLiteral("内存"), style);
        // One label in each row uses the secondary text colour.
        label->setColor(colors::secondaryText);
        rowBox->addWidget(label);
        rowBox->addWidget(new TextLabel(QStringLiteral("45%"), style));
        rowBox->addStretch(1);
        typeBox->addWidget(row);
    }
    typeBox->addWidget(new InfoRow(QStringLiteral("闪存颗粒"), QStringLiteral("铠侠（Kioxia） 1.2 TB · 321 次")));
    ok &= save(page(type, 700), out + QStringLiteral("/type.png"));

    // The charts at their live sizes.
    const auto chartCard = [](const QString& title, QWidget* chart) {
        auto* card = new MetricCard(title, QStringLiteral("chart.xyaxis.line"), color(Palette::green));
        card->addContent(chart);
        return card;
    };
    auto* busy = new LiveChartView;
    // Sixty samples around 0.55, reaching at most 0.97.
    busy->setChart(Sparkline{wave(60, 0.55, 0.3, 17, 0.12), color(Palette::green), 1.0, 0, 64, 60, {}});
    ok &= save(page(chartCard(QStringLiteral("忙碌"), busy), 460), out + QStringLiteral("/chart-busy.png"));

    auto* idle = new LiveChartView;
    // Values stay near 0.03 and never go above 0.05.
    idle->setChart(Sparkline{wave(60, 0.03, 0.01, 30, 0.01), color(Palette::green), 1.0, 0, 64, 60, {}});
    ok &= save(page(chartCard(QStringLiteral("空闲"), idle), 460), out + QStringLiteral("/chart-idle.png"));

    auto* throughput = new LiveChartView;
    // Two series, one around 1.2e6 and one around 1.8e5.
    throughput->setChart(ThroughputChart{wave(60, 1.2e6, 0.9e6, 23, 3e5), wave(60, 1.8e5, 1.2e5, 11, 4e4), 60});
    ok &= save(page(chartCard(QStringLiteral("吞吐"), throughput), 460), out + QStringLiteral("/chart-throughput.png"));

    auto* fresh = new QWidget;
    auto* freshBox = new QVBoxLayout(fresh);
    freshBox->setContentsMargins(0, 0, 0, 0);
    auto* empty = new LiveChartView;
    // No samples at all.
    empty->setChart(Sparkline{{}, color(Palette::purple), 1.0, 0, 64, 60, {}});
    auto* one = new LiveChartView;
    // A single sample in each series: 3000 and 1000.
    one->setChart(ThroughputChart{wave(1, 3000, 0, 1, 0), wave(1, 1000, 0, 1, 0), 60});
    auto* low = new LiveChartView;
    // The fifth field is 36 here against 64 in the other sparklines, as the card title says. The
    // third field is left empty.
    low->setChart(Sparkline{wave(40, 14, 6, 20, 1.5), color(Palette::orange), std::nullopt, 0, 36, 60, {}});
    freshBox->addWidget(empty);
    freshBox->addWidget(one);
    freshBox->addWidget(low);
    ok &= save(page(chartCard(QStringLiteral("空 · 一个样本 · 36 高"), fresh), 460), out + QStringLiteral("/chart-fresh.png"));
    return ok;
}
