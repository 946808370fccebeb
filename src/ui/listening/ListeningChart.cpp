#include "ui/listening/ListeningChart.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/ChartKit.h"
#include "ui/kit/PanelCard.h"
#include "ui/kit/TextLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ui::listening {

using namespace colors;

namespace {

constexpr double barHalfWidth = 0.32;
constexpr double barRadius = 2;
constexpr double unitGap = 4;   // between the unit text and the plot
constexpr double labelGap = 6;  // between the value labels and the bars

QFont axisFont() { return textFont(TextStyle::caption2); }

int plotHeight() { return int(std::min(210.0, std::round(146 * textScale))); }

}  // namespace

ListeningChartPlot::ListeningChartPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listening.trend"));
    setAccessibleName(L("每日聆听"));
    setFixedHeight(plotHeight());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize ListeningChartPlot::sizeHint() const { return {320, plotHeight()}; }

void ListeningChartPlot::setView(const ListeningChartView& view)
{
    if (view.bars == view_.bars && view.ticks == view_.ticks && view.unitText == view_.unitText) {
        view_ = view;
        return;
    }
    view_ = view;
    update();
}

double ListeningChartPlot::labelColumnWidth() const
{
    const QFontMetricsF fm(axisFont());
    double widest = 0;
    for (const ChartTick& t : view_.ticks) widest = std::max(widest, fm.horizontalAdvance(t.text));
    return std::ceil(widest);
}

QRectF ListeningChartPlot::barArea() const
{
    const double top = lineHeight(axisFont()) + unitGap;
    const double left = labelColumnWidth() + labelGap;
    // Half a label's height below the lowest grid line keeps the "0" inside the widget.
    const double bottom = height() - lineHeight(axisFont()) / 2;
    return QRectF(left, top, std::max(0.0, width() - left), std::max(0.0, bottom - top));
}

double ListeningChartPlot::xValueAt(double px) const
{
    const chart::PlotMapping map{barArea(), -0.5, chartWindow - 0.5, 0, 1};
    return map.xValue(px);
}

void ListeningChartPlot::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ListeningChartPlot::mouseReleaseEvent(QMouseEvent* event)
{
    // A click chooses where it ends, as a tap does.
    if (event->button() != Qt::LeftButton) return event->ignore();
    event->accept();
    if (rect().contains(event->position().toPoint())) emit clicked(xValueAt(event->position().x()));
}

void ListeningChartPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = barArea();
    const chart::PlotMapping map{area, -0.5, chartWindow - 0.5, 0, view_.yTop};
    const QFont font = axisFont();

    // The unit above the value axis, at the leading edge.
    p.setFont(font);
    p.setPen(secondaryText);
    chart::drawText(p, QRectF(0, 0, width(), lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter, view_.unitText);

    std::vector<double> ys;
    std::vector<chart::AxisLabel> labels;
    for (const ChartTick& t : view_.ticks) {
        ys.push_back(map.y(t.value));
        labels.push_back({map.y(t.value), t.text});
    }
    chart::drawHorizontalLines(p, area, ys, {withAlpha(secondaryText, 0.3 * secondaryText.alphaF()), 0.6, 2, 4});
    chart::drawValueLabels(p, QRectF(0, area.top() - lineHeight(font) / 2, labelColumnWidth(), area.height() + lineHeight(font)),
                           labels, font, secondaryText);

    for (const ChartBar& bar : view_.bars) {
        const QRectF r(QPointF(map.x(bar.x - barHalfWidth), map.y(bar.value)), QPointF(map.x(bar.x + barHalfWidth), map.y(0)));
        chart::drawBar(p, r, barRadius, bar.color);
    }
}

ListeningChart::ListeningChart(::listening::ListeningSummary summary, QTimeZone zone, QWidget* parent)
    : QWidget(parent), summary_(std::move(summary)), zone_(std::move(zone))
{
    setObjectName(QStringLiteral("listening.chart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new TextLabel(L("每日聆听"), textFont(TextStyle::title3, QFont::Bold), primaryText, this);
    title->setAccessibleDescription(QStringLiteral("header"));
    column->addWidget(title);

    view_ = listeningChartView(summary_, zone_, selection_);
    if (view_.days.empty()) {
        column->addStretch();
        return;
    }

    auto* card = new PanelCard(16, this);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(12);

    auto* readout = new QHBoxLayout;
    readout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    caption_ = new TextLabel(QString(), textFont(TextStyle::caption), secondaryText, card);
    caption_->setObjectName(QStringLiteral("listening.readoutCaption"));
    value_ = new TextLabel(QString(), textFont(TextStyle::title2, QFont::DemiBold), primaryText, card);
    value_->setObjectName(QStringLiteral("listening.readoutValue"));
    texts->addWidget(caption_);
    texts->addWidget(value_);
    readout->addLayout(texts);
    readout->addStretch();
    total_ = new QPushButton(L("查看总计"), card);
    total_->setObjectName(QStringLiteral("listening.showTotal"));
    total_->setFont(textFont(TextStyle::caption));
    total_->setMinimumHeight(44);
    total_->setCursor(Qt::PointingHandCursor);
    total_->setFlat(true);
    total_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;padding:0 4px;}")
                              .arg(color(Palette::green).name()));
    QSizePolicy keep = total_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);  // the readout keeps its height when the button comes and goes
    total_->setSizePolicy(keep);
    connect(total_, &QPushButton::clicked, this, [this] { setSelection(std::nullopt); });
    readout->addWidget(total_, 0, Qt::AlignVCenter);
    inside->addLayout(readout);

    plot_ = new ListeningChartPlot(card);
    connect(plot_, &ListeningChartPlot::clicked, this, [this](double x) { setSelection(x); });
    inside->addWidget(plot_);

    auto* dates = new QHBoxLayout;
    firstDate_ = new TextLabel(QString(), textFont(TextStyle::caption2), secondaryText, card);
    lastDate_ = new TextLabel(QString(), textFont(TextStyle::caption2), secondaryText, card);
    dates->addWidget(firstDate_);
    dates->addStretch();
    dates->addWidget(lastDate_);
    inside->addLayout(dates);
    column->addWidget(card);

    auto* hint = new TextLabel(L("点按图表查看当天的聆听时长。"), textFont(TextStyle::footnote), secondaryText, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch();
    refresh();
}

void ListeningChart::setSelection(std::optional<double> selection)
{
    selection_ = selection;
    view_ = listeningChartView(summary_, zone_, selection_);
    refresh();
}

void ListeningChart::refresh()
{
    if (!plot_) return;
    caption_->setText(view_.readoutCaption);
    value_->setText(view_.readoutValue);
    total_->setVisible(view_.showsTotalButton);
    plot_->setView(view_);
    firstDate_->setText(view_.firstDateText);
    lastDate_->setText(view_.lastDateText);
}

}  // namespace ui::listening
