#include "ui/history/HistoryTab.h"

#include "history/HistoryChartSelection.h"
#include "history/HistoryEventBinding.h"
#include "monitor/HistoryStore.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "ui/SegmentedControl.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/history/AlertEventSummaryView.h"
#include "ui/history/HistoryReadingSummaryView.h"
#include "ui/history/HistoryTabParts.h"
#include "ui/history/HistoryTrendChartView.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

using Section = HistoryTabModel::Section;

// A symbol in front of a line of text, as a notice shows it.
QWidget* symbolLine(const QString& symbol, const QString& text, TextStyle style, const QColor& tint, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolImage(symbol, textPixelSize(style), tint, line));
    auto* label = new TextLabel(text, style, line);
    label->setColor(tint);
    row->addWidget(label, 1);
    return line;
}

}  // namespace

HistoryTab::HistoryTab(HistoryStore& store, HistoryEventBinding& eventID, const platform::Clock& clock,
                       std::shared_ptr<DialogPresenter> dialogs, QWidget* parent)
    : QWidget(parent),
      store_(store),
      eventID_(eventID),
      clock_(clock),
      dialogs_(std::move(dialogs)),
      selection_(new HistoryChartSelection(this))
{
    setObjectName(QStringLiteral("history-top"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    connect(&store_, &HistoryStore::recordsChanged, this, &HistoryTab::rebuild);
    connect(&store_, &HistoryStore::eventsChanged, this, &HistoryTab::rebuild);
    connect(&store_, &HistoryStore::eventSaveFailedChanged, this, &HistoryTab::rebuild);
    connect(&eventID_, &HistoryEventBinding::changed, this, [this] {
        resetSelection();
        rebuild();
    });
    rebuild();
}

void HistoryTab::setRange(HistoryRange range)
{
    if (range_ == range) return;
    range_ = range;
    resetSelection();
    rebuild();
}

void HistoryTab::selectEvent(const QUuid& id) { eventID_.setValue(id); }

void HistoryTab::leaveEvent() { eventID_.setValue(std::nullopt); }

void HistoryTab::resetSelection()
{
    selection_->setHover(HistoryChartSelection::Hover::idle());
    selection_->setPinned(std::nullopt);
}

void HistoryTab::clearHistory()
{
    if (store_.clear())
        resetSelection();
    else
        showClearFailed();
}

void HistoryTab::clearEvents()
{
    if (store_.clearEvents())
        eventID_.setValue(std::nullopt);
    else
        showClearFailed();
}

void HistoryTab::askClearHistory()
{
    confirmingClear_ = true;
    QPointer<HistoryTab> self(this);
    dialogs_->confirm(
        this, L("清除全部历史数据？"), L("只会删除霁岩记录的曲线数据，不影响其他内容。"), L("清除"),
        [self] {
            if (self) self->clearHistory();
        },
        [self] {
            if (self) self->confirmingClear_ = false;
        });
}

void HistoryTab::askClearEvents()
{
    confirmingClearEvents_ = true;
    QPointer<HistoryTab> self(this);
    dialogs_->confirm(
        this, L("清除全部异常事件？"), QString(), L("清除"),
        [self] {
            if (self) self->clearEvents();
        },
        [self] {
            if (self) self->confirmingClearEvents_ = false;
        });
}

void HistoryTab::showClearFailed()
{
    clearFailed_ = true;
    QPointer<HistoryTab> self(this);
    dialogs_->alert(this, L("无法清除历史记录，请重试。"), L("好"), [self] {
        if (self) self->clearFailed_ = false;
    });
}

void HistoryTab::rebuild()
{
    model_ = buildHistoryTab(store_.records(), store_.events(), store_.eventSaveFailed(), eventID_.value(), range_,
                             clock_.now(), selection_);
    // The old sections may be the sender of the click that got here: let them go once it returns.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setMaximumWidth(1000);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    for (Section section : model_.sections)
        if (QWidget* w = makeSection(section, content_)) stack->addWidget(w);
    stack->addStretch(1);

    auto* outer = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = outer->takeAt(0)) delete item;
    outer->addStretch(0);
    outer->addWidget(content_, 1);
    outer->addStretch(0);
    content_->show();
}

QWidget* HistoryTab::makeSection(Section section, QWidget* parent)
{
    QWidget* w = nullptr;
    switch (section) {
    case Section::focusedEvent: w = makeFocusedSection(parent); break;
    case Section::saveFailedNotice:
        w = symbolLine(QStringLiteral("exclamationmark.triangle"), L("暂时无法保存异常事件。"), TextStyle::caption,
                       colors::secondaryText, parent);
        break;
    case Section::expiredNotice: {
        w = new QWidget(parent);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(symbolLine(QStringLiteral("clock.badge.exclamationmark"), L("这条异常记录已过期或已清除。"),
                                  TextStyle::callout, colors::primaryText, w));
        row->addStretch(1);
        auto* ok = new QPushButton(L("好"), w);
        ok->setObjectName(QStringLiteral("expiredOk"));
        connect(ok, &QPushButton::clicked, this, qOverload<>(&HistoryTab::leaveEvent));
        row->addWidget(ok);
        break;
    }
    case Section::header: w = makeHeader(parent); break;
    case Section::eventList: w = makeEventList(parent); break;
    case Section::readingSummary: w = new HistoryReadingSummaryView(model_.context, parent); break;
    case Section::eventChart: {
        w = new QWidget(parent);
        auto* column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        if (model_.eventChart->note) {
            auto* note = new TextLabel(*model_.eventChart->note, TextStyle::caption, w);
            note->setColor(colors::secondaryText);
            column->addWidget(note);
        }
        column->addWidget(new HistoryTrendChartView(model_.eventChart->chart, w));
        break;
    }
    case Section::chartGrid: {
        // Eight cheap charts at most: built at once rather than as they scroll into view.
        auto* grid = new ChartGrid(parent);
        for (const HistoryTrendChart& chart : model_.charts) grid->addCell(new HistoryTrendChartView(chart, grid));
        w = grid;
        break;
    }
    case Section::emptyState: w = makeEmptyState(parent); break;
    case Section::clearButton: {
        w = new QWidget(parent);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        auto* clear = new QPushButton(L("清除历史数据"), w);
        clear->setObjectName(QStringLiteral("clearHistory"));
        clear->setFont(textFont(TextStyle::footnote));
        clear->setFlat(true);
        clear->setCursor(Qt::PointingHandCursor);
        clear->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:2px 0;}").arg(colors::systemRed.name()));
        connect(clear, &QPushButton::clicked, this, &HistoryTab::askClearHistory);
        row->addWidget(clear);
        break;
    }
    }
    static const char* const names[] = {"focusedEvent", "saveFailedNotice", "expiredNotice", "header", "eventList",
                                        "readingSummary", "eventChart", "chartGrid", "emptyState", "clearSection"};
    if (w && w->objectName().isEmpty()) w->setObjectName(QLatin1String(names[int(section)]));
    return w;
}

QWidget* HistoryTab::makeFocusedSection(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* back = new QPushButton(symbolIcon(QStringLiteral("chevron.left"), color(Palette::blue)), L("返回历史趋势"), w);
    back->setObjectName(QStringLiteral("backToTrends"));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QPushButton{color:%1;text-align:left;padding:2px 0;}").arg(color(Palette::blue).name()));
    connect(back, &QPushButton::clicked, this, qOverload<>(&HistoryTab::leaveEvent));
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addWidget(new AlertEventSummaryView(*model_.focusedEvent, w));
    auto* legend = new QWidget(w);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new EventLineGlyph(legend));
    auto* text = new TextLabel(L("曲线按分钟汇总。虚线标记提醒时间，显示前后各 10 分钟的记录。"), TextStyle::caption, legend);
    text->setColor(colors::secondaryText);
    row->addWidget(text, 1);
    column->addWidget(legend);
    return w;
}

QWidget* HistoryTab::makeHeader(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new TextLabel(L("历史趋势"), textFont(TextStyle::title2, QFont::DemiBold), colors::primaryText, w));
    auto* line = new TextLabel(L("每分钟记录一次，保存最近 7 天；霁岩没运行时没有数据。"), TextStyle::caption, w);
    line->setColor(colors::secondaryText);
    titles->addWidget(line);
    row->addLayout(titles);
    row->addStretch(1);
    QStringList ranges;
    for (HistoryRange r : allHistoryRanges) ranges << historyRangeTitle(r);
    auto* picker = new SegmentedControl(ranges, w);
    picker->setObjectName(QStringLiteral("rangePicker"));
    picker->setAccessibleName(L("范围"));
    picker->setFixedWidth(246);
    picker->setCurrentIndex(int(range_));
    connect(picker, &SegmentedControl::picked, this, [this](int index) {
        if (index >= 0 && index < int(allHistoryRanges.size())) setRange(allHistoryRanges[size_t(index)]);
    });
    row->addWidget(picker, 0, Qt::AlignVCenter);
    return w;
}

QWidget* HistoryTab::makeEventList(QWidget* parent)
{
    auto* card = new CardPlate(parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new TextLabel(L("异常事件"), textFont(TextStyle::headline), colors::primaryText, card));
    heading->addStretch(1);
    if (model_.showsEventOptions) {
        auto* options = new QToolButton(card);
        options->setObjectName(QStringLiteral("eventOptions"));
        options->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), color(Palette::blue)));
        options->setAutoRaise(true);
        options->setAccessibleName(L("异常事件选项"));
        options->setPopupMode(QToolButton::InstantPopup);
        options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
        auto* menu = new QMenu(options);
        QAction* clear = menu->addAction(L("清除异常事件"));
        connect(clear, &QAction::triggered, this, &HistoryTab::askClearEvents);
        options->setMenu(menu);
        heading->addWidget(options);
    }
    column->addLayout(heading);
    if (model_.eventRows.empty()) {
        auto* hint = new TextLabel(L("检测到符合提醒条件的异常后，会在这里留下记录。"), TextStyle::callout, card);
        hint->setColor(colors::secondaryText);
        hint->setWordWrap(true);
        column->addWidget(hint);
        return card;
    }
    for (const auto& entry : model_.eventRows) {
        auto* row = new EventRow(entry.symbol, entry.title, entry.dateText, card);
        row->setObjectName(QStringLiteral("eventRow"));
        connect(row, &EventRow::clicked, this, [this, id = entry.id] { selectEvent(id); });
        column->addWidget(row);
    }
    if (!model_.menuEvents.empty()) {
        auto* more = new QToolButton(card);
        more->setObjectName(QStringLiteral("moreEvents"));
        more->setPopupMode(QToolButton::InstantPopup);
        more->setToolButtonStyle(Qt::ToolButtonTextOnly);
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setFont(textFont(TextStyle::callout));
        more->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;padding:4px 0;}"
                                           "QToolButton::menu-indicator{image:none;}")
                                .arg(color(Palette::blue).name()));
        more->setText(L("更多异常事件") + QStringLiteral(" ▾"));
        auto* menu = new QMenu(more);
        for (const auto& entry : model_.menuEvents) {
            QAction* action = menu->addAction(entry.menuText);
            connect(action, &QAction::triggered, this, [this, id = entry.id] { selectEvent(id); });
        }
        more->setMenu(menu);
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    return card;
}

QWidget* HistoryTab::makeEmptyState(QWidget* parent)
{
    return new EmptyStatePanel(QStringLiteral("chart.xyaxis.line"), model_.empty->title, model_.empty->description,
                               model_.empty->minimumHeight, parent);
}

}  // namespace ui
