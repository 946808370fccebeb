#include "ui/history/HistoryTabParts.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/ChartKit.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

ChartGrid::ChartGrid(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChartGrid::addCell(QWidget* cell)
{
    cell->setParent(this);
    cells_.push_back(cell);
    updateGeometry();
    place();
}

int ChartGrid::columnsFor(int width) { return std::max(1, (width + gap) / (minimumColumn + gap)); }

int ChartGrid::heightForWidth(int width) const
{
    const size_t columns = size_t(columnsFor(width));
    int height = 0;
    for (size_t row = 0; row * columns < cells_.size(); ++row) {
        int rowHeight = 0;
        for (size_t i = row * columns; i < std::min(cells_.size(), (row + 1) * columns); ++i)
            rowHeight = std::max(rowHeight, cells_[i]->sizeHint().height());
        height += (row > 0 ? gap : 0) + rowHeight;
    }
    return height;
}

QSize ChartGrid::sizeHint() const { return {2 * minimumColumn + gap, heightForWidth(2 * minimumColumn + gap)}; }
QSize ChartGrid::minimumSizeHint() const { return {0, 0}; }

void ChartGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ChartGrid::place()
{
    const int columns = columnsFor(width());
    const int cellWidth = std::max(0, (width() - (columns - 1) * gap) / columns);
    int top = 0;
    for (size_t row = 0; row * size_t(columns) < cells_.size(); ++row) {
        int rowHeight = 0;
        const size_t first = row * size_t(columns), last = std::min(cells_.size(), first + size_t(columns));
        for (size_t i = first; i < last; ++i) rowHeight = std::max(rowHeight, cells_[i]->sizeHint().height());
        for (size_t i = first; i < last; ++i) {
            cells_[i]->setGeometry(int(i - first) * (cellWidth + gap), top, cellWidth, cells_[i]->sizeHint().height());
            cells_[i]->show();
        }
        top += rowHeight + gap;
    }
}

CardPlate::CardPlate(QWidget* parent) : QWidget(parent) {}

void CardPlate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(card, colors::cardBackground);
}

EventRow::EventRow(const QString& symbol, const QString& title, const QString& date, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), title_(title), date_(date)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title + u' ' + date);
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize EventRow::sizeHint() const
{
    const QFontMetricsF fm(textFont(TextStyle::body));
    return {int(fm.horizontalAdvance(title_ + date_)) + 80, int(std::ceil(fm.height())) + 16};
}

void EventRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(hover, colors::white(isDown() ? 0.08 : 0.04));
    }
    const QRectF row = QRectF(rect()).adjusted(0, 8, 0, -8);
    const int symbolSize = textPixelSize(TextStyle::body);
    p.drawPixmap(QPointF((20 - symbolSize) / 2.0, row.center().y() - symbolSize / 2.0),
                 symbolPixmap(symbol_, symbolSize, color(Palette::yellow), devicePixelRatioF()));
    const int chevron = textPixelSize(TextStyle::caption);
    const double chevronLeft = row.right() - chevron;
    p.drawPixmap(QPointF(chevronLeft, row.center().y() - chevron / 2.0),
                 symbolPixmap(QStringLiteral("chevron.right"), chevron, colors::secondaryText, devicePixelRatioF()));
    const QFont font = textFont(TextStyle::body);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double dateWidth = fm.horizontalAdvance(date_);
    const double dateLeft = chevronLeft - 8 - dateWidth;
    p.setPen(colors::secondaryText);
    p.drawText(QRectF(dateLeft, row.top(), dateWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, date_);
    p.setPen(colors::primaryText);
    const QRectF titleRect(20 + 8, row.top(), std::max(0.0, dateLeft - 8 - 28), row.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(title_, Qt::ElideRight, titleRect.width()));
}

EventLineGlyph::EventLineGlyph(QWidget* parent) : QWidget(parent)
{
    setFixedSize(6, 14);
}

void EventLineGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(Palette::yellow), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({3 / 1.5, 2 / 1.5});
    p.setPen(pen);
    p.drawLine(QPointF(3, 0), QPointF(3, 14));
}

EmptyStatePanel::EmptyStatePanel(const QString& symbol, const QString& title, const QString& description,
                                 int minimumHeight, QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(minimumHeight);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->addStretch(1);
    auto* image = new SymbolImage(symbol, 44, colors::secondaryText, this);
    stack->addWidget(image, 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    auto* titleLabel = new TextLabel(title, textFont(TextStyle::title2, QFont::Bold), colors::primaryText, this);
    titleLabel->setObjectName(QStringLiteral("emptyTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    stack->addWidget(titleLabel);
    auto* text = new TextLabel(description, TextStyle::callout, this);
    text->setColor(colors::secondaryText);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    stack->addWidget(text);
    stack->addStretch(1);
}

}  // namespace ui
