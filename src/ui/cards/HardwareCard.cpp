#include "ui/cards/HardwareCard.h"

#include "monitor/MacMonitor.h"
#include "platform/Text.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/PlaceholderText.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui::cards {

PartGroupView::PartGroupView(const PartGroup& group, QWidget* parent) : QWidget(parent)
{
    setObjectName(group.title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(4);
    QFont font = textFont(TextStyle::footnote, QFont::DemiBold);
    header->addWidget(new SymbolImage(group.symbol, QFontMetrics(font).height(), colors::primaryText, this));
    auto* title = new TextLabel(group.title, font, colors::primaryText, this);
    header->addWidget(title);
    header->addStretch(1);
    stack->addLayout(header);
    for (const auto& [label, value] : group.rows) stack->addWidget(new InfoRow(label, value, std::nullopt, this));
}

HardwareCard::HardwareCard(MacMonitor& monitor, QWidget* parent)
    : MetricCard(L("硬件与零件"), QStringLiteral("cpu"), color(Palette::yellow), parent), monitor_(monitor)
{
    build();
    connect(&monitor_, &MacMonitor::changed, this, [this](quint64 fields) {
        if (fields & MacMonitor::Field::components) build();
    });
}

void HardwareCard::build()
{
    const MacComponentInfo& components = monitor_.components();
    bool placeholder = !hasInventory(components);
    HardwareColumns columns;
    if (!placeholder) columns = hardwareColumns(hardwareGroups(components, monitor_.device(), monitor_.diskInfo()));
    // The inventory comes once; a repeated write of the same value rebuilds nothing.
    if (contentLayout()->count() > 0 && placeholder == placeholder_ && columns.left == columns_.left &&
        columns.right == columns_.right)
        return;
    placeholder_ = placeholder;
    columns_ = std::move(columns);
    clearContent();
    if (placeholder_) {
        addContent(new PlaceholderText);
        return;
    }
    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    for (const auto* side : {&columns_.left, &columns_.right}) {
        auto* column = new QWidget(both);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(14);
        for (const PartGroup& g : *side) stack->addWidget(new PartGroupView(g, column));
        stack->addStretch(1);
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(column, 1, Qt::AlignTop);
    }
    addContent(both);
    auto* note = new TextLabel(L("屏幕面板和摄像头模组的供应商系统没有记录，所以无法显示。不读取序列号。"), TextStyle::caption);
    note->setColor(colors::secondaryText);
    note->setWordWrap(true);
    addContent(note);
}

}  // namespace ui::cards
