/*
 * Builds the live tab's CPU, memory, GPU, network and battery cards. Each constructor lays out its
 * widgets once, subscribes through followMonitor and ends with refresh(~0). Every refresh redraws
 * a history chart only when that history's field is in the mask. It rebuilds the card model from
 * the monitor's current readings and leaves the widgets alone when the model equals the last one
 * applied. The all-ones mask skips that equality check, so the constructor's first call always
 * writes the widgets, even when the first model equals the default one.
 */
#include "ui/live/LiveCards.h"

#include "monitor/MacMonitor.h"
#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/BigValue.h"
#include "ui/kit/CoreBars.h"
#include "ui/kit/LiveChart.h"
#include "ui/kit/PlaceholderText.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/SpeedValue.h"
#include "ui/kit/Tag.h"
#include "ui/kit/TextLabel.h"
#include "ui/live/FollowMonitor.h"
#include "ui/live/RowList.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui::live {

namespace {

using Field = MacMonitor::Field;

// Returns a margin-free vertical container and hands back its layout through `layout`, so the
// caller can fill the layout and add the widget to the card.
QWidget* column(QWidget* parent, QVBoxLayout** layout, int spacing = MetricCard::spacing)
{
    auto* w = new QWidget(parent);
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return w;
}

Sparkline percentSparkline(const History& h, PaletteColor tint)
{
    // The CPU and memory charts share this setup and differ only in tint.
    return Sparkline{h.samples, color(tint), 1.0, 0, 64, 60, {}};
}

}  // namespace

// ---- CPU

CpuCard::CpuCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(QStringLiteral("CPU"), QStringLiteral("cpu"), color(Palette::green), parent), monitor_(monitor)
{
    // The placeholder and the body are siblings; refresh shows exactly one of them, according to
    // whether a reading exists.
    placeholder_ = new PlaceholderText(this);
    QVBoxLayout* box = nullptr;
    body_ = column(this, &box);
    value_ = new BigValue(QString(), QString(), body_);
    chart_ = new LiveChartView(body_);
    cores_ = new CoreBars({}, body_);
    rows_ = new RowList(body_);
    // The order of addition sets the order from top to bottom: value, chart, per-core bars, rows.
    for (QWidget* w : std::initializer_list<QWidget*>{value_, chart_, cores_, rows_}) box->addWidget(w);
    addContent(placeholder_);
    addContent(body_);
    // Pressure is in the mask because the load-average row comes from the pressure reading.
    followMonitor(this, monitor, Field::cpu | Field::cpuHistory | Field::pressure, [this](quint64 f) { refresh(f); });
    // All bits set: the first call bypasses the equality test below.
    refresh(~quint64(0));
}

void CpuCard::refresh(quint64 fields)
{
    CpuCardModel m = cpuCardModel(monitor_.cpu(), monitor_.cpuHistory(), monitor_.pressure());
    // The chart is redrawn before the early return because new samples can leave the model
    // unchanged, for instance when the peak in the caption stays the same.
    if (fields & Field::cpuHistory) chart_->setChart(percentSparkline(monitor_.cpuHistory(), Palette::green));
    // With no CPU reading, the first model equals the default one; without the all-fields
    // exception, neither the placeholder nor the body would get its visibility set.
    if (m == model_ && fields != ~quint64(0)) return;
    model_ = std::move(m);
    placeholder_->setVisible(!model_.hasReading);
    body_->setVisible(model_.hasReading);
    // Without a reading, the body's widgets keep their old content but stay hidden.
    if (!model_.hasReading) return;
    value_->setValue(model_.value);
    value_->setCaption(model_.caption);
    cores_->setValues(model_.perCore);
    rows_->setRows(model_.rows);
}

// ---- Memory

MemoryCard::MemoryCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(L("内存"), QStringLiteral("memorychip"), color(Palette::purple), parent), monitor_(monitor)
{
    placeholder_ = new PlaceholderText(this);
    QVBoxLayout* box = nullptr;
    body_ = column(this, &box);
    value_ = new BigValue(QString(), QString(), body_);
    chart_ = new LiveChartView(body_);
    bar_ = new SegmentedBar({}, body_);
    rows_ = new RowList(body_);
    for (QWidget* w : std::initializer_list<QWidget*>{value_, chart_, bar_, rows_}) box->addWidget(w);
    addContent(placeholder_);
    addContent(body_);
    followMonitor(this, monitor, Field::memory | Field::memoryHistory | Field::pressure, [this](quint64 f) { refresh(f); });
    refresh(~quint64(0));
}

void MemoryCard::refresh(quint64 fields)
{
    MemoryCardModel m = memoryCardModel(monitor_.memory(), monitor_.pressure());
    // The memory model does not read the memory history, so a change to the history alone redraws
    // the chart and then returns at the equality check.
    if (fields & Field::memoryHistory) chart_->setChart(percentSparkline(monitor_.memoryHistory(), Palette::purple));
    if (m == model_ && fields != ~quint64(0)) return;
    model_ = std::move(m);
    placeholder_->setVisible(!model_.hasReading);
    body_->setVisible(model_.hasReading);
    if (!model_.hasReading) return;
    value_->setValue(model_.value);
    value_->setCaption(model_.caption);
    bar_->setSegments(model_.bar);
    rows_->setRows(model_.rows);
}

// ---- GPU

GpuCard::GpuCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(QStringLiteral("GPU"), QStringLiteral("cube.transparent"), color(Palette::pink), parent), monitor_(monitor)
{
    value_ = new BigValue(QString(), QString(), this);
    chart_ = new LiveChartView(this);
    rows_ = new RowList(this);
    addContent(value_);
    addContent(chart_);
    addContent(rows_);
    // Pressure is not followed here, since the GPU model does not use it.
    followMonitor(this, monitor, Field::gpu | Field::gpuHistory, [this](quint64 f) { refresh(f); });
    refresh(~quint64(0));
}

void GpuCard::refresh(quint64 fields)
{
    if (fields & Field::gpuHistory) chart_->setChart(percentSparkline(monitor_.gpuHistory(), Palette::pink));
    // The chart has already taken any new history; the model and widgets keep their last content.
    if (!monitor_.gpu()) return;  // the grid hides the card then
    GpuCardModel m = gpuCardModel(*monitor_.gpu(), monitor_.gpuHistory(), monitor_.gpuInfo());
    if (m == model_ && fields != ~quint64(0)) return;
    model_ = std::move(m);
    value_->setValue(model_.value);
    value_->setCaption(model_.caption);
    rows_->setRows(model_.rows);
}

// ---- Network

NetworkCard::NetworkCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(QString(), QStringLiteral("network"), color(Palette::blue), parent), monitor_(monitor)
{
    auto* speeds = new QWidget(this);
    auto* row = new QHBoxLayout(speeds);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    down_ = new SpeedValue(QStringLiteral("arrow.down"), color(Palette::blue), 0, speeds);
    up_ = new SpeedValue(QStringLiteral("arrow.up"), color(Palette::orange), 0, speeds);
    row->addWidget(down_);
    row->addWidget(up_);
    row->addStretch(1);
    chart_ = new LiveChartView(this);
    total_ = new RowList(this);
    addContent(speeds);
    addContent(chart_);
    addContent(total_);
    followMonitor(this, monitor, Field::network | Field::downHistory | Field::upHistory | Field::connection, [this](quint64 f) { refresh(f); });
    refresh(~quint64(0));
}

void NetworkCard::refresh(quint64 fields)
{
    // A change in either direction redraws the combined chart with both series.
    if (fields & (Field::downHistory | Field::upHistory))
        chart_->setChart(ThroughputChart{monitor_.downHistory().samples, monitor_.upHistory().samples, 60});
    NetworkCardModel m = networkCardModel(monitor_.network(), monitor_.connection());
    if (m == model_ && fields != ~quint64(0)) return;
    model_ = std::move(m);
    // The title carries the connection name, so it is rewritten on every model change.
    setTitle(model_.title);
    down_->setValue(model_.down);
    up_->setValue(model_.up);
    // No reading leaves `total` empty, which clears the row list instead of keeping an old total.
    total_->setRows(model_.total ? std::vector<Row>{*model_.total} : std::vector<Row>{});
}

// ---- Battery

BatteryCard::BatteryCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(L("电池"), QStringLiteral("battery.75"), color(Palette::green), parent), monitor_(monitor)
{
    QVBoxLayout* box = nullptr;
    batteryBody_ = column(this, &box);
    value_ = new BigValue(QString(), QString(), batteryBody_);
    bar_ = new SegmentedBar({}, batteryBody_);
    rows_ = new RowList(batteryBody_);
    box->addWidget(value_);
    box->addWidget(bar_);
    box->addWidget(rows_);

    QVBoxLayout* powerBox = nullptr;
    // The power section sits inside the battery body, so hiding the body also hides it.
    power_ = column(batteryBody_, &powerBox);
    // The divider belongs to the system-load block and shows only with it.
    loadDivider_ = new Divider(power_);
    powerBox->addWidget(loadDivider_);
    loadHeader_ = new QWidget(power_);
    auto* header = new QHBoxLayout(loadHeader_);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new TextLabel(L("整机功耗"), textFont(TextStyle::subheadline, QFont::DemiBold), color(Palette::orange), loadHeader_),
                      0, Qt::AlignBaseline);
    header->addStretch(1);
    loadValue_ = new TextLabel(QString(), textFont(TextStyle::title3, QFont::Bold), QColor(), loadHeader_);
    header->addWidget(loadValue_, 0, Qt::AlignBaseline);
    powerBox->addWidget(loadHeader_);
    loadChart_ = new LiveChartView(power_);
    powerBox->addWidget(loadChart_);
    powerRows_ = new RowList(power_);
    powerBox->addWidget(powerRows_);
    box->addWidget(power_);

    tagRow_ = new QWidget(batteryBody_);
    auto* tagBox = new QHBoxLayout(tagRow_);
    tagBox->setContentsMargins(0, 0, 0, 0);
    tagBox->addWidget(new Tag(L("低电量模式"), tagRow_));
    tagBox->addStretch(1);
    box->addWidget(tagRow_);

    // This label is a sibling of the battery body; refresh shows one or the other.
    noBattery_ = new TextLabel(L("这台 Mac 没有电池"), textFont(TextStyle::footnote), colors::secondaryText, this);
    QVBoxLayout* accessoryBox = nullptr;
    accessories_ = column(this, &accessoryBox);
    // The accessory block begins with its divider, and showAccessories appends rows after it.
    accessoryBox->addWidget(new Divider(accessories_));

    addContent(batteryBody_);
    addContent(noBattery_);
    addContent(accessories_);
    // Accessories are followed here because the card also lists accessory batteries.
    followMonitor(this, monitor, Field::battery | Field::power | Field::powerHistory | Field::isLowPowerMode | Field::accessories, [this](quint64 f) { refresh(f); });
    refresh(~quint64(0));
}

void BatteryCard::refresh(quint64 fields)
{
    if (fields & Field::powerHistory)
        loadChart_->setChart(Sparkline{monitor_.powerHistory().samples, color(Palette::orange), std::nullopt, 0, 36, 60, {}});
    BatteryCardModel m = batteryCardModel(monitor_.battery(), monitor_.power(), monitor_.isLowPowerMode(), monitor_.accessories());
    if (m == model_ && fields != ~quint64(0)) return;
    model_ = std::move(m);
    // The symbol switches to the charging one whenever the charging state changes.
    setSymbol(model_.symbol);
    batteryBody_->setVisible(model_.hasBattery);
    noBattery_->setVisible(!model_.hasBattery);
    // Without a battery, the battery widgets keep their old values while hidden.
    if (model_.hasBattery) {
        value_->setValue(model_.value);
        value_->setCaption(model_.caption);
        bar_->setSegments(model_.bar);
        rows_->setRows(model_.rows);
        // Shown whenever a power model exists, then corrected below once its content is known.
        power_->setVisible(model_.power.has_value());
        if (model_.power) {
            const bool load = model_.power->systemLoad.has_value();
            loadDivider_->setVisible(load);
            loadHeader_->setVisible(load);
            loadChart_->setVisible(load);
            if (load) loadValue_->setText(*model_.power->systemLoad);
            powerRows_->setRows(model_.power->rows);
            // A power reading with no load and no rows hides the section. For example, battery
            // flow under 0.1 W and no adapter input give an empty row list.
            power_->setVisible(load || !model_.power->rows.empty());
        }
        tagRow_->setVisible(model_.showsLowPowerTag);
    }
    // Outside the battery branch, so accessories are also listed on a Mac without a battery.
    showAccessories(model_.accessories);
}

void BatteryCard::showAccessories(const std::vector<AccessoryRowModel>& rows)
{
    accessories_->setVisible(!rows.empty());
    // An empty row list never takes this shortcut, which costs nothing since there is nothing to
    // build; the visibility above is still applied every time.
    if (rows == shownAccessories_ && !accessoryRows_.empty()) return;
    shownAccessories_ = rows;
    // Deleting each row widget also takes it out of the accessory layout, leaving only the divider
    // before the rebuild.
    for (QWidget* w : accessoryRows_) delete w;
    accessoryRows_.clear();
    const QFont callout = textFont(TextStyle::callout);
    for (const AccessoryRowModel& a : rows) {
        auto* row = new QWidget(accessories_);
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        // The icon is two pixels shorter than the callout font's line height, so it fits inside
        // the text line.
        box->addWidget(new SymbolImage(a.symbol, QFontMetrics(callout).height() - 2, colors::secondaryText, row), 0, Qt::AlignVCenter);
        auto* name = new TextLabel(a.name, callout, colors::secondaryText, row);
        // The Ignored horizontal policy together with stretch 1 lets a long name shrink and give
        // way, so the level text stays whole.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box->addWidget(name, 1);
        // Low levels are drawn in the system red; otherwise an empty QColor is passed.
        box->addWidget(new TextLabel(a.levelText, callout, a.low ? colors::systemRed : QColor(), row));
        accessories_->layout()->addWidget(row);
        accessoryRows_.push_back(row);
    }
}

}  // namespace ui::live
