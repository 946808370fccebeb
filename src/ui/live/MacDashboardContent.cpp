/*
 * Builds the live tab from a header row, a grid host whose cards are made once and kept in a map
 * by kind, then the hardware and process cards and a trailing stretch. The cells come from
 * liveGridLayout. arrange places the cards on the first call, and later only when the GPU appears
 * or vanishes. The constructor makes that first call, then rechecks on each monitor change that
 * carries the GPU field.
 */
#include "ui/live/MacDashboardContent.h"

#include "monitor/MacMonitor.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"
#include "ui/live/LiveCards.h"
#include "ui/live/PlacedCards.h"
#include "ui/live/TemperatureCard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui::live {

namespace {

// The machine symbol is sized to the title style's line height so it matches the header text, and
// the stretch after the text column pushes both to the leading edge.
QWidget* header(const MacDeviceInfo& device, QWidget* parent)
{
    const HeaderModel m = headerModel(device);
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QFont title = textFont(TextStyle::title);
    row->addWidget(new SymbolImage(QStringLiteral("laptopcomputer"), QFontMetrics(title).height(), colors::secondaryText, w), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(m.title, textFont(TextStyle::title3, QFont::DemiBold), QColor(), w));
    texts->addWidget(new TextLabel(m.subtitle, textFont(TextStyle::callout), colors::secondaryText, w));
    row->addLayout(texts);
    row->addStretch(1);
    return w;
}

}  // namespace

MacDashboardContent::MacDashboardContent(MacMonitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor)
{
    setObjectName(QStringLiteral("liveContent"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(14);
    page->addWidget(header(monitor.device(), this));

    auto* gridHost = new QWidget(this);
    grid_ = new QGridLayout(gridHost);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(14);
    cards_[LiveCard::cpu] = new CpuCard(monitor, gridHost);
    cards_[LiveCard::memory] = new MemoryCard(monitor, gridHost);
    cards_[LiveCard::gpu] = new GpuCard(monitor, gridHost);
    cards_[LiveCard::network] = new NetworkCard(monitor, gridHost);
    cards_[LiveCard::battery] = new BatteryCard(monitor, gridHost);
    cards_[LiveCard::temperature] = new TemperatureCard(monitor, gridHost);
    cards_[LiveCard::disk] = makeDiskCard(monitor, gridHost);
    for (auto& [kind, card] : cards_) card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Fixed vertically, so the grid host keeps its size hint's height and the page's trailing
    // stretch takes any spare height.
    gridHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    page->addWidget(gridHost);
    page->addWidget(makeHardwareCard(monitor, this));
    page->addWidget(makeProcessRankingCard(monitor, this));
    page->addStretch(1);

    // Called once before connecting so the grid is filled at construction; this call always lays
    // out because arranged_ starts false.
    arrange(monitor.gpu().has_value());
    // Other changed fields are ignored, and arrange itself returns early when the GPU's presence
    // is unchanged.
    connect(&monitor, &MacMonitor::changed, this, [this](quint64 fields) {
        if (fields & MacMonitor::Field::gpu) arrange(monitor_.gpu().has_value());
    });
}

QWidget* MacDashboardContent::card(LiveCard which) const
{
    const auto it = cards_.find(which);
    return it == cards_.end() ? nullptr : it->second;
}

void MacDashboardContent::arrange(bool hasGPU)
{
    // Re-laying out is skipped unless this is the first call or the GPU appeared or vanished.
    if (arranged_ && hasGPU == showsGPU_) return;
    arranged_ = true;
    showsGPU_ = hasGPU;
    // Every card leaves the grid and the row stretches are cleared, so cells from the previous
    // layout do not linger.
    for (auto& [kind, card] : cards_) grid_->removeWidget(card);
    for (int r = 0; r < grid_->rowCount(); ++r) grid_->setRowStretch(r, 0);
    // The GPU card is hidden first and is shown again only if the layout's cells include it.
    cards_[LiveCard::gpu]->setVisible(hasGPU);
    for (const GridCell& cell : liveGridLayout(hasGPU)) {
        QWidget* w = cards_[cell.card];
        grid_->addWidget(w, cell.row, cell.column, 1, cell.columnSpan);
        w->setVisible(true);
    }
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
}

QWidget* makeLivePage(MacMonitor& monitor, const BannerFactory& banner, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("livePage"));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (banner) {
        auto* holder = new QWidget(page);
        auto* padded = new QVBoxLayout(holder);
        // No bottom margin: the content's own 20-pixel top margin separates it from the banner.
        padded->setContentsMargins(20, 20, 20, 0);
        padded->addWidget(banner(holder));
        box->addWidget(holder);
    }
    box->addWidget(new MacDashboardContent(monitor, page));
    return page;
}

}  // namespace ui::live
