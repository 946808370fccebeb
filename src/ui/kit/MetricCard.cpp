#include "ui/kit/MetricCard.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace ui {

MetricCard::MetricCard(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent)
    : QWidget(parent), title_(title), symbol_(symbol), tint_(tint)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(spacing);

    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QFont headerFont = textFont(TextStyle::subheadline, QFont::DemiBold);
    image_ = new SymbolImage(symbol, QFontMetrics(headerFont).height() - 2, tint, header_);
    titleLabel_ = new TextLabel(title, headerFont, tint, header_);
    row->addWidget(image_);
    row->addWidget(titleLabel_);
    row->addStretch(1);
    outer->addWidget(header_);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(spacing);
    outer->addLayout(content_);
    outer->addStretch(1);
}

void MetricCard::addContent(QWidget* widget) { content_->addWidget(widget); }

void MetricCard::clearContent()
{
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) w->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
}

void MetricCard::setTitle(const QString& title)
{
    title_ = title;
    titleLabel_->setText(title);
}

void MetricCard::setTint(const QColor& tint)
{
    if (tint == tint_) return;
    tint_ = tint;
    image_->setTint(tint);
    titleLabel_->setColor(tint);
}

void MetricCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath plate;
    plate.addRoundedRect(r, cornerRadius, cornerRadius);
    p.fillPath(plate, colors::cardBackground);
    // The border lies inside the plate's edge.
    QPainterPath border;
    border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    p.setPen(QPen(colors::white(0.06), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(border);
}

SymbolImage::SymbolImage(const QString& name, int size, const QColor& tint, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), tint_(tint)
{
    setFixedSize(size, size);
}

void SymbolImage::setSymbol(const QString& name)
{
    if (name == name_) return;
    name_ = name;
    update();
}

void SymbolImage::setTint(const QColor& tint)
{
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void SymbolImage::paintEvent(QPaintEvent*)
{
    // The SVG is drawn once per symbol, tint and scale, not on every repaint.
    const qreal dpr = devicePixelRatioF();
    if (cache_.isNull() || cachedName_ != name_ || cachedTint_ != tint_ || cache_.devicePixelRatio() != dpr) {
        cache_ = symbolPixmap(name_, size_, tint_, dpr);
        cachedName_ = name_;
        cachedTint_ = tint_;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
}

}  // namespace ui
