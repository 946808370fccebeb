/*
 * Each maker ignores the monitor and returns a MetricCard titled and tinted for its slot, whose
 * only content is a PlaceholderText. The disk card fills a grid cell, while the hardware and
 * process cards sit below the grid.
 */
#include "ui/live/PlacedCards.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/PlaceholderText.h"

namespace ui::live {

namespace {

QWidget* placeholderCard(const QString& title, const QString& symbol, PaletteColor tint, QWidget* parent)
{
    auto* card = new MetricCard(title, symbol, color(tint), parent);
    card->addContent(new PlaceholderText(card));
    return card;
}

}  // namespace

QWidget* makeDiskCard(MacMonitor&, QWidget* parent)
{
    return placeholderCard(L("硬盘"), QStringLiteral("internaldrive"), Palette::yellow, parent);
}

QWidget* makeHardwareCard(MacMonitor&, QWidget* parent)
{
    return placeholderCard(L("硬件与零件"), QStringLiteral("cpu"), Palette::yellow, parent);
}

QWidget* makeProcessRankingCard(MacMonitor&, QWidget* parent)
{
    return placeholderCard(L("占用排行"), QStringLiteral("list.number"), Palette::blue, parent);
}

}  // namespace ui::live
