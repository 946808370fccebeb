#include "ui/history/HistoryReadingSummaryView.h"

#include "history/HistoryChartSelection.h"
#include "history/HistoryReadingSummaryModel.h"
#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

namespace ui {

HistoryReadingSummaryView::HistoryReadingSummaryView(HistoryChartContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("readingSummary"));
    setMinimumHeight(20);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    symbol_ = new SymbolImage(QStringLiteral("clock"), textPixelSize(TextStyle::caption), colors::secondaryText, this);
    row->addWidget(symbol_);
    time_ = new TextLabel(QString(), TextStyle::caption, this);
    row->addWidget(time_);
    topApp_ = new TextLabel(QString(), TextStyle::caption, this);
    topApp_->setColor(colors::secondaryText);
    topApp_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(topApp_, 1);
    row->addSpacing(8);
    unpin_ = new QPushButton(L("取消固定"), this);
    unpin_->setFlat(true);
    unpin_->setFont(textFont(TextStyle::caption));
    unpin_->setCursor(Qt::PointingHandCursor);
    row->addWidget(unpin_);
    connect(unpin_, &QPushButton::clicked, this, [this] {
        if (!context_.selection) return;
        context_.selection->setHover(HistoryChartSelection::Hover::idle());
        context_.selection->setPinned(std::nullopt);
    });
    if (context_.selection) {
        connect(context_.selection, &HistoryChartSelection::hoverChanged, this, &HistoryReadingSummaryView::refresh);
        connect(context_.selection, &HistoryChartSelection::pinnedChanged, this, &HistoryReadingSummaryView::refresh);
    }
    refresh();
}

QString HistoryReadingSummaryView::timeText() const { return time_->text(); }

bool HistoryReadingSummaryView::unpinVisible() const { return !unpin_->isHidden(); }

void HistoryReadingSummaryView::refresh()
{
    const HistoryReadingSummaryModel m = historyReadingSummary(context_);
    symbol_->setSymbol(m.symbol);
    if (m.timeText) {
        time_->setText(*m.timeText);
        time_->setColor(colors::primaryText);
    } else {
        time_->setText(L("无数据"));
        time_->setColor(colors::secondaryText);
    }
    topAppFull_ = m.topAppText.value_or(QString());
    topApp_->setToolTip(topAppFull_);
    elide();
    unpin_->setVisible(m.showsUnpin);
}

void HistoryReadingSummaryView::elide()
{
    // One line, shortened in the middle so that both the start and the end of a long name show.
    const int room = std::max(0, topApp_->width());
    topApp_->setText(QFontMetrics(topApp_->font()).elidedText(topAppFull_, Qt::ElideMiddle, room));
}

void HistoryReadingSummaryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide();
}

}  // namespace ui
