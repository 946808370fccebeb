#include "ui/speedtest/SpeedTestHistoryPanel.h"
#include "ui/kit/Confirmation.h"

#include "ui/Theme.h"
#include "ui/kit/ChartKit.h"
#include "ui/kit/FitSwitch.h"
#include "ui/kit/TextLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui::speedtab {

namespace {

constexpr double chartHeight = 142;
constexpr double xMargin = 5;

QPushButton* borderlessButton(const QString& title, const QColor& tint)
{
    auto* b = new QPushButton(title);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(textFont(TextStyle::caption));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:2px 4px;color:%1;}QPushButton:disabled{color:%2;}")
                         .arg(tint.name(QColor::HexArgb), colors::tertiaryText.name(QColor::HexArgb)));
    return b;
}

TextLabel* label(const QString& text, const QFont& font, const QColor& color)
{
    return new TextLabel(text, font, color);
}

// A legend item: a 17 × 4 sample line and its title.
QWidget* legendItem(const QString& title, const QColor& tint, bool dashed)
{
    class Sample : public QWidget {
    public:
        Sample(QColor tint, bool dashed) : tint_(tint), dashed_(dashed) { setFixedSize(17, 4); }
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            chart::drawLine(p, QLineF(1, 2, 16, 2), {tint_, 1.75, dashed_ ? 3.0 : 0.0, dashed_ ? 2.0 : 0.0});
        }
        QColor tint_;
        bool dashed_;
    };
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new Sample(tint, dashed));
    l->addWidget(label(title, textFont(TextStyle::caption), colors::secondaryText));
    return w;
}

class RecordRow : public QWidget {
public:
    std::function<void()> onDelete;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("删除这条记录"));
        if (menu.exec(event->globalPos()) == remove && onDelete) onDelete();
    }
};

}  // namespace

SpeedTrendChart::SpeedTrendChart(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(int(chartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SpeedTrendChart::sizeHint() const { return {300, int(chartHeight)}; }

void SpeedTrendChart::setPoints(std::vector<TrendPoint> points)
{
    if (points == points_) return;
    points_ = std::move(points);
    update();
}

void SpeedTrendChart::paintEvent(QPaintEvent*)
{
    if (points_.size() < 2) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont axisFont = textFont(TextStyle::caption2);
    const QFontMetricsF fm(axisFont);
    const auto ticks = trendYTicks(points_);
    double labelWidth = 0;
    for (double t : ticks) labelWidth = std::max(labelWidth, fm.horizontalAdvance(trendYLabel(t)));
    const double xLabelHeight = fm.height() + 4;
    const QRectF plot(xMargin, fm.height() / 2, width() - labelWidth - 6 - 2 * xMargin,
                      height() - xLabelHeight - fm.height() / 2);
    const chart::PlotMapping map{plot, 0, double(points_.size() - 1), 0, ticks.back()};
    const QRectF grid(0, plot.top(), plot.right() + xMargin, plot.height());

    std::vector<double> ys;
    std::vector<chart::AxisLabel> yLabels;
    for (double t : ticks) {
        ys.push_back(map.y(t));
        yLabels.push_back({map.y(t), trendYLabel(t)});
    }
    chart::drawHorizontalLines(p, grid, ys, {colors::withAlpha(colors::secondaryText, 0.3 * colors::secondaryText.alphaF()), 0.5});
    chart::drawValueLabels(p, QRectF(grid.right() + 6, 0, labelWidth, plot.bottom() + fm.height() / 2), yLabels, axisFont,
                           colors::secondaryText, Qt::AlignRight);
    const auto x = trendXLabels(points_.size());
    chart::drawTimeLabels(p, QRectF(plot.left(), plot.bottom() + 4, plot.width(), fm.height()),
                          {{map.x(0), x.front()}, {map.x(double(points_.size() - 1)), x.back()}}, axisFont,
                          colors::secondaryText);

    const QColor blue = color(Palette::blue), orange = color(Palette::orange);
    QPolygonF download;
    for (std::size_t i = 0; i < points_.size(); ++i) download << map.point(double(i), points_[i].download);
    chart::fillArea(p, download, map.y(0), blue, 0.2, 0.01, plot.top(), plot.bottom());
    chart::drawPolyline(p, download, {blue, 2});

    const double dot = chart::dotDiameterForArea(22);
    for (std::size_t i = 0; i < points_.size();) {
        QPolygonF segment;
        const int number = points_[i].uploadSegment;
        for (; i < points_.size() && points_[i].uploadSegment == number; ++i)
            if (points_[i].upload) segment << map.point(double(i), *points_[i].upload);
        if (segment.size() >= 2) chart::drawPolyline(p, segment, {orange, 1.6, 4, 3});
    }
    for (std::size_t i = 0; i < points_.size(); ++i)
        if (points_[i].uploadDot) chart::drawDot(p, map.point(double(i), *points_[i].upload), dot, orange);
    chart::drawDot(p, download.back(), dot, blue);
}

SpeedTestHistoryPanel::SpeedTestHistoryPanel(speedtest::SpeedTestHistory& history, NetworkTestRoute route,
                                             std::function<void(const SpeedTestRecord&)> onRetest, QWidget* parent)
    : QWidget(parent), history_(history), route_(route), onRetest_(std::move(onRetest))
{
    setObjectName(QStringLiteral("speedTest.history"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 16, 16, 16);
    layout_->setSpacing(12);
    connect(&history_, &speedtest::SpeedTestHistory::recordsChanged, this, &SpeedTestHistoryPanel::rebuild);
    rebuild();
}

void SpeedTestHistoryPanel::setRoute(NetworkTestRoute route)
{
    if (route == route_) return;
    route_ = route;
    rebuild();
}

void SpeedTestHistoryPanel::setCanRetest(bool canRetest)
{
    if (canRetest == canRetest_) return;
    canRetest_ = canRetest;
    for (auto* b : findChildren<QPushButton*>(QStringLiteral("retest"))) b->setEnabled(canRetest_);
}

void SpeedTestHistoryPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::cardBackground);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
}

void SpeedTestHistoryPanel::rebuild()
{
    while (auto* item = layout_->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const auto records = routeRecords(history_.records(), route_);
    setVisible(!records.empty());
    if (records.empty()) return;

    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("测速记录"), textFont(TextStyle::headline), colors::primaryText));
    header->addWidget(label(QStringLiteral("Mbps"), textFont(TextStyle::caption), colors::tertiaryText));
    header->addStretch();
    auto* clear = borderlessButton(QStringLiteral("清除"), colors::systemRed);
    clear->setObjectName(QStringLiteral("clear"));
    connect(clear, &QPushButton::clicked, this, [this] {
        auto* dialog = confirm(this, Confirmation{QStringLiteral("清除这条线路的测速记录？"), {}, QStringLiteral("清除")},
                               [this](bool acted) {
                                   if (acted) history_.clear(route_);
                               });
        dialog->setObjectName(QStringLiteral("speedTest.clearConfirmation"));
    });
    header->addWidget(clear);
    auto* headerWidget = new QWidget;
    headerWidget->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(headerWidget);

    if (records.size() >= 2) {
        auto points = trendPoints(records);
        auto* block = new QWidget;
        auto* bl = new QVBoxLayout(block);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(12);
        auto* top = new QHBoxLayout;
        top->addWidget(label(QStringLiteral("最近 %1 次测速").arg(qlonglong(points.size())),
                             textFont(TextStyle::subheadline, QFont::Medium), colors::primaryText));
        top->addStretch();
        top->addWidget(label(QStringLiteral("Mbps"), textFont(TextStyle::caption), colors::secondaryText));
        bl->addLayout(top);
        // Side by side where both fit the width, else one below the other.
        auto legend = [](bool wide) {
            auto* w = new QWidget;
            QBoxLayout* l = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(wide ? 14 : 5);
            l->addWidget(legendItem(QStringLiteral("下载"), color(Palette::blue), false), 0, Qt::AlignLeft);
            l->addWidget(legendItem(QStringLiteral("上传"), color(Palette::orange), true), 0, Qt::AlignLeft);
            l->addStretch();
            return w;
        };
        auto* legendSwitch = new FitSwitch(legend(true), legend(false));
        legendSwitch->setObjectName(QStringLiteral("legend"));
        bl->addWidget(legendSwitch);
        auto* chartWidget = new SpeedTrendChart;
        chartWidget->setPoints(std::move(points));
        bl->addWidget(chartWidget);
        layout_->addWidget(block);
    }

    const auto averages = networkAverages(records);
    if (!averages.empty()) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("networkAverages"));
        auto* bl = new QVBoxLayout(block);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(6);
        bl->addWidget(label(QStringLiteral("按网络对比（平均）"), textFont(TextStyle::caption, QFont::DemiBold),
                            colors::secondaryText));
        for (const auto& a : averages) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* network = label(a.network, textFont(TextStyle::subheadline), colors::primaryText);
            network->setElided(true);  // a label read from the settings, up to 64 characters
            row->addWidget(network);
            row->addWidget(label(QStringLiteral("%1 次").arg(qlonglong(a.count)), textFont(TextStyle::caption),
                                 colors::tertiaryText));
            row->addStretch();
            row->addWidget(label(QStringLiteral("↓") + mbpsText(a.download), textFont(TextStyle::subheadline),
                                 color(Palette::blue)));
            if (a.upload)
                row->addWidget(label(QStringLiteral("↑") + mbpsText(*a.upload), textFont(TextStyle::subheadline),
                                     color(Palette::orange)));
            bl->addLayout(row);
        }
        auto* divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, colors::white(0.4 * 0.25));
        divider->setPalette(pal);
        bl->addWidget(divider);
        layout_->addWidget(block);
    }

    const std::size_t shown = shownRowCount(records.size(), showingAll_);
    for (std::size_t i = 0; i < shown; ++i) layout_->addWidget(recordRow(records[i]));

    if (const auto title = showAllTitle(records.size(), showingAll_)) {
        auto* more = borderlessButton(*title, color(Palette::blue));
        more->setObjectName(QStringLiteral("showAll"));
        connect(more, &QPushButton::clicked, this, [this] {
            showingAll_ = !showingAll_;
            rebuild();
        });
        layout_->addWidget(more, 0, Qt::AlignLeft);
    }
    auto* foot = label(QStringLiteral("记录只保存在这台设备上，最多保留 100 次。"), textFont(TextStyle::caption),
                       colors::secondaryText);
    foot->setWordWrap(true);
    layout_->addWidget(foot);
}

QWidget* SpeedTestHistoryPanel::recordRow(const SpeedTestRecord& record)
{
    auto* row = new RecordRow;
    row->setObjectName(QStringLiteral("record"));
    const QUuid id = record.id;
    row->onDelete = [this, id] { history_.remove(id); };
    auto* l = new QVBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    // The summary and "对比复测" on one line where that fits the width, else the button below.
    auto* content = new FitSwitch(recordContent(record, true), recordContent(record, false));
    content->setObjectName(QStringLiteral("recordContent"));
    l->addWidget(content);
    return row;
}

QWidget* SpeedTestHistoryPanel::recordContent(const SpeedTestRecord& record, bool wide)
{
    auto* summaryWidget = new QWidget;
    auto* summary = new QHBoxLayout(summaryWidget);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(8);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(label(recordDateText(record.date), textFont(TextStyle::subheadline), colors::primaryText));
    auto* network = label(record.network, textFont(TextStyle::caption), colors::secondaryText);
    network->setElided(true);
    left->addWidget(network);
    if (!record.upload)
        left->addWidget(label(QStringLiteral("上传未完成"), textFont(TextStyle::caption), colors::systemOrange));
    summary->addLayout(left);
    summary->addStretch();

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* speeds = new QHBoxLayout;
    speeds->setSpacing(8);
    speeds->addStretch();
    speeds->addWidget(label(QStringLiteral("↓") + mbpsText(record.download), textFont(TextStyle::subheadline),
                            color(Palette::blue)));
    speeds->addWidget(label(QStringLiteral("↑") + (record.upload ? mbpsText(*record.upload) : QStringLiteral("--")),
                            textFont(TextStyle::subheadline), color(Palette::orange)));
    right->addLayout(speeds);
    if (record.latency) {
        auto* latency = label(QStringLiteral("延迟 ") + latencyText(*record.latency), textFont(TextStyle::caption),
                              colors::secondaryText);
        latency->setAlignment(Qt::AlignRight);
        right->addWidget(latency);
    }
    summary->addLayout(right);

    auto* retest = borderlessButton(QStringLiteral("对比复测"), color(Palette::blue));
    retest->setObjectName(QStringLiteral("retest"));
    retest->setEnabled(canRetest_);
    connect(retest, &QPushButton::clicked, this, [this, record] {
        if (onRetest_) onRetest_(record);
    });

    auto* w = new QWidget;
    QBoxLayout* l = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(wide ? 8 : 6);
    l->addWidget(summaryWidget, 1);
    l->addWidget(retest, 0, wide ? Qt::AlignTop : Qt::AlignLeft);
    return w;
}

}  // namespace ui::speedtab
