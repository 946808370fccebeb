#include "ui/history/AlertEventSummaryView.h"

#include "platform/Text.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

namespace {

// The kind's symbol on a faint yellow tile.
class SymbolTile : public QWidget {
public:
    SymbolTile(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(tile, color(Palette::yellow, 0.12));
        const int size = textPixelSize(TextStyle::title3);
        p.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0),
                     symbolPixmap(symbol_, size, color(Palette::yellow), devicePixelRatioF()));
    }

private:
    QString symbol_;
};

// `outside` marks a value the event only carries (a process's name): it ends in an ellipsis when the
// card is short of room instead of widening the card.
QWidget* readingCell(const history::AlertEventSummaryModel::Reading& reading, QWidget* parent, bool outside = false)
{
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new TextLabel(reading.label, TextStyle::callout, cell);
    label->setColor(colors::secondaryText);
    row->addWidget(label);
    auto* value = new TextLabel(reading.value, TextStyle::callout, cell);
    value->setObjectName(QStringLiteral("readingValue"));
    value->setElided(outside);
    row->addWidget(value, 1);
    cell->setAccessibleName(reading.label + u' ' + reading.value);
    return cell;
}

}  // namespace

AlertEventSummaryView::AlertEventSummaryView(const MacAlertEvent& event, QWidget* parent)
    : QWidget(parent), model_(history::alertEventSummary(event))
{
    setObjectName(QStringLiteral("alertEventSummary"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolTile(model_.symbol, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new TextLabel(model_.title, textFont(TextStyle::title3, QFont::DemiBold), colors::primaryText, this));
    auto* time = new TextLabel(model_.timeText, TextStyle::callout, this);
    time->setColor(colors::secondaryText);
    titles->addWidget(time);
    header->addLayout(titles);
    header->addStretch(1);
    stack->addLayout(header);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(24);
    for (const auto& fact : model_.facts) {
        auto* block = new QWidget(this);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* label = new TextLabel(fact.label, TextStyle::caption, block);
        label->setColor(colors::secondaryText);
        column->addWidget(label);
        auto* value = fact.emphasized
                          ? new TextLabel(fact.value, textFont(TextStyle::title2, QFont::Bold), color(Palette::yellow), block)
                          : new TextLabel(fact.value, textFont(TextStyle::headline), colors::primaryText, block);
        value->setObjectName(QStringLiteral("factValue"));
        column->addWidget(value);
        column->addStretch(1);
        block->setAccessibleName(fact.label + u' ' + fact.value);
        facts->addWidget(block, 1, Qt::AlignTop);
    }
    stack->addLayout(facts);

    auto* readings = new QVBoxLayout;
    readings->setSpacing(8);
    readings->addWidget(new TextLabel(L("触发时的读数"), textFont(TextStyle::subheadline, QFont::DemiBold),
                                      colors::primaryText, this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < int(model_.readings.size()); ++i) grid->addWidget(readingCell(model_.readings[size_t(i)], this), i / 3, i % 3);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    readings->addLayout(grid);
    if (model_.topApp) readings->addWidget(readingCell(*model_.topApp, this, true));
    stack->addLayout(readings);

    auto* note = new TextLabel(model_.note, TextStyle::caption, this);
    note->setColor(colors::secondaryText);
    note->setWordWrap(true);
    stack->addWidget(note);
}

void AlertEventSummaryView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(card, colors::cardBackground);
}

}  // namespace ui
