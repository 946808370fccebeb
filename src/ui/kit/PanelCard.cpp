#include "ui/kit/PanelCard.h"

#include "ui/Theme.h"

#include <QPainter>

namespace ui {

PanelCard::PanelCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius), fill_(colors::cardBackground) {}

void PanelCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

QWidget* makeDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, colors::white(0.15));
    divider->setPalette(pal);
    return divider;
}

}  // namespace ui
