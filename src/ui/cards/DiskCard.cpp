#include "ui/cards/DiskCard.h"

#include "monitor/MacMonitor.h"
#include "ui/SystemToolLauncher.h"
#include "ui/cards/CardWidgets.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/LiveChart.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/SpeedValue.h"
#include "ui/kit/StorageBreakdown.h"
#include "ui/kit/TextLabel.h"
#include "platform/Text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui::cards {

namespace {

QStringList labelsOf(const std::vector<RowModel>& rows)
{
    QStringList l;
    for (const RowModel& r : rows) l << r.label;
    return l;
}

std::optional<QColor> dotColor(const RowModel& r)
{
    if (!r.dot) return std::nullopt;
    return toneColor(*r.dot);
}

}  // namespace

DiskHealthSection::DiskHealthSection(const DiskHealthModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    build();
}

void DiskHealthSection::build()
{
    delete layout();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    rows_.clear();
    badge_ = nullptr;
    bar_ = nullptr;

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    if (!model_.present) {
        auto* caption = new TextLabel(model_.caption, TextStyle::caption, this);
        caption->setColor(colors::secondaryText);
        caption->setWordWrap(true);
        stack->addWidget(caption);
        return;
    }
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new TextLabel(L("SSD 健康"), textFont(TextStyle::subheadline, QFont::DemiBold), QColor(), this);
    badge_ = new TextLabel(model_.badge, textFont(TextStyle::caption, QFont::DemiBold), toneColor(model_.badgeTone), this);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(badge_);
    stack->addLayout(header);
    bar_ = new SegmentedBar({{model_.lifeFraction, toneColor(model_.lifeTone)}}, this);
    stack->addWidget(bar_);
    for (const RowModel& r : model_.rows) {
        auto* row = new InfoRow(r.label, r.value, dotColor(r), this);
        rows_.push_back(row);
        stack->addWidget(row);
    }
}

void DiskHealthSection::setModel(const DiskHealthModel& model)
{
    if (model == model_) return;
    bool same = model.present == model_.present && labelsOf(model.rows) == labelsOf(model_.rows);
    model_ = model;
    if (!same || !model_.present) {
        build();
        return;
    }
    badge_->setText(model_.badge);
    badge_->setColor(toneColor(model_.badgeTone));
    bar_->setSegments({{model_.lifeFraction, toneColor(model_.lifeTone)}});
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setValue(model_.rows[i].value);
        rows_[i]->setDot(dotColor(model_.rows[i]));
    }
}

DiskCard::DiskCard(MacMonitor& monitor, QWidget* parent, std::function<void()> openTool)
    : MetricCard(L("硬盘"), QStringLiteral("internaldrive"), color(Palette::yellow), parent), monitor_(monitor),
      openTool_(std::move(openTool))
{
    if (!openTool_) openTool_ = [] { SystemToolLauncher::open(SystemTool::diskTool); };
    model_ = diskCardModel(monitor_.diskIO(), monitor_.storage(), monitor_.diskInfo(), monitor_.diskHealth());
    build();
    connect(&monitor_, &MacMonitor::changed, this, &DiskCard::refresh);
}

bool DiskCard::sameShape(const DiskCardModel& a, const DiskCardModel& b) const
{
    return a.hasThroughput == b.hasThroughput && a.showStorage == b.showStorage && labelsOf(a.rows) == labelsOf(b.rows);
}

void DiskCard::build()
{
    clearContent();
    read_ = write_ = nullptr;
    chart_ = nullptr;
    storage_ = nullptr;
    rows_.clear();

    if (model_.hasThroughput) {
        auto* rates = new QWidget;
        auto* row = new QHBoxLayout(rates);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        read_ = new SpeedValue(QStringLiteral("arrow.down.doc"), color(Palette::blue), model_.readRate);
        write_ = new SpeedValue(QStringLiteral("arrow.up.doc"), color(Palette::orange), model_.writeRate);
        row->addWidget(read_, 0, Qt::AlignVCenter);
        row->addWidget(write_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        rates->setToolTip(L("左边是读取速度，右边是写入速度"));
        addContent(rates);
        chart_ = new LiveChartView;
        chart_->setChart(ThroughputChart{monitor_.diskReadHistory().samples, monitor_.diskWriteHistory().samples, 60});
        addContent(chart_);
    } else {
        auto* note = new TextLabel(model_.footnote, TextStyle::footnote);
        note->setColor(colors::secondaryText);
        addContent(note);
    }
    if (model_.showStorage && monitor_.storage()) {
        storage_ = new StorageBreakdown(*monitor_.storage());
        addContent(storage_);
    }
    addContent(makeDivider(0.3));
    for (const RowModel& r : model_.rows) {
        auto* row = new InfoRow(r.label, r.value);
        rows_.push_back(row);
        addContent(row);
    }
    health_ = new DiskHealthSection(model_.health);
    addContent(health_);
    auto* button = new QPushButton(L("打开磁盘工具"));
    button->setObjectName(QStringLiteral("openDiskTool"));
    connect(button, &QPushButton::clicked, this, [this] { openTool_(); });
    auto* buttonRow = new QWidget;
    auto* line = new QHBoxLayout(buttonRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(button);
    line->addStretch(1);
    addContent(buttonRow);
}

void DiskCard::refresh(quint64 fields)
{
    using F = MacMonitor::Field;
    constexpr quint64 read = F::diskIO | F::diskReadHistory | F::diskWriteHistory | F::storage | F::diskHealth;
    if (!(fields & read)) return;
    DiskCardModel next = diskCardModel(monitor_.diskIO(), monitor_.storage(), monitor_.diskInfo(), monitor_.diskHealth());
    if (!sameShape(next, model_)) {
        model_ = std::move(next);
        build();
        return;
    }
    model_ = std::move(next);
    if (read_) {
        read_->setValue(model_.readRate);
        write_->setValue(model_.writeRate);
    }
    if (chart_ && (fields & (F::diskReadHistory | F::diskWriteHistory)))
        chart_->setChart(ThroughputChart{monitor_.diskReadHistory().samples, monitor_.diskWriteHistory().samples, 60});
    if (storage_ && (fields & F::storage) && monitor_.storage()) storage_->setStorage(*monitor_.storage());
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setValue(model_.rows[i].value);
    health_->setModel(model_.health);
}

}  // namespace ui::cards
