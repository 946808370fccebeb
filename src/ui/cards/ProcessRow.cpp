/*
 * Builds one ranking row with an icon at the left and a column to its right. The column holds a
 * line of name, optional badge and right-aligned value, with a thin share bar under it. setModel
 * compares the incoming model with the stored one and updates the widgets only when they differ.
 * The icon is fetched again only when the app path changes, or when the shared icon cache emits
 * iconsChanged. AppIconView and ShareBar are small painters that setModel feeds.
 */
#include "ui/cards/ProcessRow.h"

#include "ui/Symbols.h"
#include "ui/cards/AppIcons.h"
#include "ui/cards/CardWidgets.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ui::cards {

// A fixed 20 × 20 square that paints the app icon over its whole rect, or a placeholder gear when
// it has no icon.
class AppIconView : public QWidget {
public:
    static constexpr int side = 20;
    explicit AppIconView(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }
    void setIcon(const QIcon& icon)
    {
        icon_ = icon;
        // Only schedules a repaint; paintEvent reads icon_ at that point.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!icon_.isNull()) {
            icon_.paint(&p, rect());
            return;
        }
        // The gear is drawn smaller than the square and centred, (20 − 16) / 2 = 2 px in from each
        // edge.
        const int size = 16;
        QPixmap gear = symbolPixmap(QStringLiteral("gearshape"), size, colors::secondaryText, devicePixelRatioF());
        p.drawPixmap(QRectF((side - size) / 2.0, (side - size) / 2.0, size, size), gear, gear.rect());
    }

private:
    QIcon icon_;
};

// A capsule from the leading edge, its length the row's share and never under 2.
class ShareBar : public QWidget {
public:
    static constexpr int barHeight = 3;
    explicit ShareBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(double fraction, const QColor& tint)
    {
        // Exact comparison, so a model refresh that brings the same share and tint costs no
        // repaint.
        if (fraction == fraction_ && tint == tint_) return;
        fraction_ = fraction;
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint_);
        // processBarWidth turns the current width and fraction into the length. A radius of half
        // the 3-px height makes both ends round.
        QRectF r(0, 0, processBarWidth(width(), fraction_), barHeight);
        p.drawRoundedRect(r, barHeight / 2.0, barHeight / 2.0);
    }

private:
    double fraction_ = 0;
    QColor tint_;
};

ProcessRow::ProcessRow(const ProcessRowModel& model, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon_ = new AppIconView(this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // The name elides on the right, so a long name gives up room before the badge and the value
    // do. The stretch at 96 keeps the value against the right edge.
    name_ = new ElidedLabel(QString(), textFont(TextStyle::callout), colors::primaryText, this, Qt::ElideRight);
    badge_ = new TextLabel(QString(), TextStyle::caption2, this);
    badge_->setColor(colors::tertiaryText);
    value_ = new TextLabel(QString(), TextStyle::callout, this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(name_, 0, Qt::AlignBaseline);
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(value_, 0, Qt::AlignVCenter);
    stack->addLayout(line);
    bar_ = new ShareBar(this);
    stack->addWidget(bar_);
    row->addLayout(stack, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rows whose icon the cache delivers later are refreshed through updateIcon.
    connect(&AppIcons::shared(), &AppIcons::iconsChanged, this, &ProcessRow::updateIcon);
    model_.id = QStringLiteral("\n");  // differs from any model, so the first set shows everything
    setModel(model);
}

void ProcessRow::setModel(const ProcessRowModel& model)
{
    // An equal model changes nothing, so none of the labels are touched.
    if (model == model_) return;
    // This has to be read before model_ is overwritten on the next line.
    bool iconChanged = model.appPath != model_.appPath;
    model_ = model;
    name_->setText(model_.name);
    badge_->setText(model_.badge.value_or(QString()));
    // A missing badge gets empty text and is also hidden, so it takes no space or spacing in the
    // line.
    badge_->setVisible(model_.badge.has_value());
    value_->setText(model_.value);
    bar_->set(model_.fraction, toneColor(model_.tint));
    if (iconChanged) updateIcon();
}

void ProcessRow::updateIcon()
{
    // Without an app path the icon is a null QIcon, which makes AppIconView paint the gear.
    icon_->setIcon(model_.appPath ? AppIcons::shared().icon(*model_.appPath) : QIcon());
}

}  // namespace ui::cards
