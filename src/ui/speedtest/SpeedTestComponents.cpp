#include "ui/speedtest/SpeedTestComponents.h"

#include "ui/Theme.h"
#include "ui/kit/FitSwitch.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui::speedtab {

ResultTile::ResultTile(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(4);
    auto* label = new QHBoxLayout;
    label->setSpacing(4);
    label->addStretch();
    label->addWidget(new SymbolImage(symbol, textPixelSize(TextStyle::caption), tint));
    auto* titleLabel = new TextLabel(title, textFont(TextStyle::caption, QFont::DemiBold), tint);
    label->addWidget(titleLabel);
    label->addStretch();
    column->addLayout(label);
    auto* value = new QHBoxLayout;
    value->setSpacing(3);
    value->addStretch();
    value_ = new TextLabel(QStringLiteral("--"), textFont(TextStyle::title2, QFont::Bold), colors::tertiaryText);
    value->addWidget(value_, 0, Qt::AlignBaseline);
    value->addWidget(new TextLabel(QStringLiteral("Mbps"), textFont(TextStyle::caption2), colors::secondaryText), 0,
                     Qt::AlignBaseline);
    value->addStretch();
    column->addLayout(value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ResultTile::setValue(std::optional<double> bytesPerSecond)
{
    value_->setText(bytesPerSecond ? mbpsText(*bytesPerSecond) : QStringLiteral("--"));
    value_->setColor(bytesPerSecond ? colors::primaryText : colors::tertiaryText);
}

QString ResultTile::valueText() const { return value_->text(); }

void ResultTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::white(0.05));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

SpeedGauge::SpeedGauge(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumSize(160, 204);
    column_ = new QWidget(this);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->setAlignment(Qt::AlignCenter);
    number_ = new TextLabel(QStringLiteral("0.0"), textFont(TextStyle::largeTitle, QFont::DemiBold), colors::primaryText);
    unit_ = new TextLabel(QStringLiteral("Mbps"), textFont(TextStyle::subheadline), colors::secondaryText);
    phase_ = new TextLabel(QString(), textFont(TextStyle::caption, QFont::Medium), color(Palette::blue));
    phase_->setWordWrap(true);
    spinner_ = new Spinner(14);
    for (auto* l : {number_, unit_, phase_}) {
        l->setAlignment(Qt::AlignHCenter);
        layout->addWidget(l);
    }
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    spinner_->hide();
    animation_->setDuration(250);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownFraction_ = v.toDouble();
        update();
    });
}

void SpeedGauge::display(const QString& number, const QString& phase, const QColor& tint, double fraction, bool latency,
                      bool animate)
{
    number_->setText(number);
    phase_->setText(phase);
    phase_->setColor(tint);
    spinner_->setVisible(latency);
    tint_ = tint;
    animation_->stop();
    if (animate && isVisible() && fraction != shownFraction_) {
        animation_->setStartValue(shownFraction_);
        animation_->setEndValue(fraction);
        animation_->start();
    } else {
        shownFraction_ = fraction;
    }
    update();
}

void SpeedGauge::resizeEvent(QResizeEvent*)
{
    const int side = std::min({width(), height(), 204});
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    column_->setGeometry(square.adjusted(30, 0, -30, 0));
}

void SpeedGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min({double(width()), double(height()), 204.0});
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    // The stroke is centred on the circle inset by 12 points.
    const QRectF circle = square.adjusted(12, 12, -12, -12);
    const auto track = gaugeTrack();
    p.setPen(QPen(colors::white(0.13), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(circle, track.startAngle, track.spanAngle);
    if (const auto arc = gaugeProgress(shownFraction_)) {
        p.setPen(QPen(tint_, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, arc->startAngle, arc->spanAngle);
    }
}

namespace {

QWidget* valueColumn(const QString& label, const QString& value, int minimumWidth)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* title = new TextLabel(label, TextStyle::caption);
    title->setColor(colors::secondaryText);
    auto* text = new TextLabel(value, TextStyle::subheadline);
    for (auto* t : {title, text}) {
        t->setAlignment(Qt::AlignRight);
        l->addWidget(t);
    }
    w->setMinimumWidth(minimumWidth);
    w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return w;
}

}  // namespace

QString NetworkComparisonRow::valueOrDash(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("—");
}

NetworkComparisonRow::NetworkComparisonRow(const QString& title, std::optional<QString> before,
                                           std::optional<QString> after, QWidget* parent)
    : QWidget(parent)
{
    // 86 points at the standard size, scaled with the subheadline text.
    const int columnWidth = int(86 * textScale);
    auto* wide = new QWidget;
    auto* wl = new QHBoxLayout(wide);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->setSpacing(12);
    auto* wideTitle = new TextLabel(title, TextStyle::subheadline);
    wl->addWidget(wideTitle, 1, Qt::AlignTop);
    wl->addWidget(valueColumn(QStringLiteral("基准"), valueOrDash(before), columnWidth), 0, Qt::AlignTop);
    wl->addWidget(valueColumn(QStringLiteral("复测"), valueOrDash(after), columnWidth), 0, Qt::AlignTop);

    auto* narrow = new QWidget;
    auto* nl = new QVBoxLayout(narrow);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(4);
    nl->addWidget(new TextLabel(title, textFont(TextStyle::subheadline, QFont::Medium), colors::primaryText));
    nl->addWidget(new TextLabel(QStringLiteral("基准 ") + valueOrDash(before), textFont(TextStyle::subheadline),
                                colors::secondaryText));
    nl->addWidget(new TextLabel(QStringLiteral("复测 ") + valueOrDash(after), textFont(TextStyle::subheadline),
                                colors::primaryText));
    // The columns keep their full width; a narrow window gets the stacked form instead.
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new FitSwitch(wide, narrow));
    setAccessibleName(title);
}

}  // namespace ui::speedtab
