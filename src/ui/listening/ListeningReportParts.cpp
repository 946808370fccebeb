#include "ui/listening/ListeningReportParts.h"

#include "ui/Theme.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace ui::listening {

using namespace colors;

ContentButton::ContentButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
}

void ContentButton::sealFace()
{
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ContentButton::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.04));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void ContentButton::enterEvent(QEnterEvent*) { update(); }
void ContentButton::leaveEvent(QEvent*) { update(); }

// One headphone group: name, listening time, its share as a bar, and a mark when it is the one shown.
ContentButton* headphoneRow(const HeadphoneRowModel& model, QWidget* parent)
{
    auto* button = new ContentButton(parent);
    button->setCheckable(true);
    button->setChecked(model.selected);
    button->setAccessibleName(model.name);
    button->setAccessibleDescription(model.duration);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* name = new TextLabel(model.name, textFont(TextStyle::headline), primaryText, button);
    name->setObjectName(QStringLiteral("name"));
    name->setElided(true);  // a name from the export or the saved report, up to 128 characters
    auto* duration = new TextLabel(model.duration, textFont(TextStyle::subheadline), secondaryText, button);
    duration->setObjectName(QStringLiteral("duration"));
    auto* share = new SegmentedBar({{model.share, color(Palette::purple)}}, button, 6);
    share->setObjectName(QStringLiteral("share"));
    texts->addWidget(name);
    texts->addWidget(duration);
    texts->addWidget(share);
    row->addLayout(texts, 1);
    const int size = textPixelSize(TextStyle::caption);
    row->addWidget(model.selected ? new SymbolImage(QStringLiteral("checkmark.circle.fill"), size, color(Palette::green), button)
                                  : new SymbolImage(QStringLiteral("chevron.right"), size, secondaryText, button),
                   0, Qt::AlignVCenter);
    button->sealFace();
    return button;
}

StatPair::StatPair(QWidget* parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
}

void StatPair::fit(int width)
{
    int wanted = 24;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* w = layout_->itemAt(i)->widget()) wanted += w->sizeHint().width();
    const bool row = wanted <= width;
    layout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(row ? 24 : 12);
}

void StatPair::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit(event->size().width());
}

QWidget* stat(const QString& label, TextLabel** value, const QString& name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    l->addWidget(new TextLabel(label, textFont(TextStyle::caption), secondaryText, w));
    *value = new TextLabel(QString(), textFont(TextStyle::subheadline, QFont::DemiBold), primaryText, w);
    l->addWidget(*value);
    return w;
}

}  // namespace ui::listening
