/*
 * Builds the tray panel's display widgets from view models: a meter with title, value, bar and
 * optional detail line, a row with symbol, title and value, a one-pixel divider, and the bottom
 * strip of controls. The meter and row views create their child labels once. After that, setMeter
 * and setRow push a new model into them and do nothing when it equals the stored one. PanelButtons
 * builds both a text form and an icon form of the controls up front and keeps every button in a
 * map keyed by form and action. On each resize or font change it picks the form that fits the
 * width, showing one form and hiding the other.
 */
#include "ui/panel/PanelWidgets.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/TextLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace ui::panel {

PanelMeterView::PanelMeterView(const PanelMeter& meter, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // The labels start with empty text and no colour; setMeter fills and tints them at the end of
    // the constructor.
    title_ = new TextLabel(QString(), textFont(TextStyle::subheadline, QFont::DemiBold), QColor(), this);
    value_ = new TextLabel(QString(), textFont(TextStyle::title3, QFont::Bold), QColor(), this);
    line->addWidget(title_, 0, Qt::AlignBaseline);
    line->addStretch(1);
    line->addWidget(value_, 0, Qt::AlignBaseline);
    stack->addLayout(line);
    bar_ = new SegmentedBar({}, this, 6);
    stack->addWidget(bar_);
    detail_ = new TextLabel(QString(), textFont(TextStyle::caption), colors::secondaryText, this);
    stack->addWidget(detail_);
    meter_.title = QStringLiteral("\n");  // differs from any meter, so the first set shows everything
    setMeter(meter);
}

void PanelMeterView::setMeter(const PanelMeter& meter)
{
    if (meter == meter_) return;
    meter_ = meter;
    title_->setText(meter_.title);
    title_->setColor(meter_.tint);
    value_->setText(meter_.valueText());
    // A single segment in the meter's tint; an absent value is passed as 0.
    bar_->setSegments({{meter_.value.value_or(0), meter_.tint}});
    detail_->setText(meter_.detail.value_or(QString()));
    // Hidden widgets drop out of the layout, so a meter without detail takes no room for the line.
    detail_->setVisible(meter_.detail.has_value());
}

PanelRowView::PanelRowView(const PanelRow& row, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QFont callout = textFont(TextStyle::callout);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    // The same frame as the temperature line's, so that the symbols of all rows stand in one column.
    auto* frame = new QWidget(this);
    // 18 scaled by textScale and rounded; at a scale of 1.25 that is 22.5, which lround makes 23
    // pixels.
    frame->setFixedWidth(int(std::lround(18 * textScale)));
    auto* frameBox = new QHBoxLayout(frame);
    frameBox->setContentsMargins(0, 0, 0, 0);
    // The symbol is 2 pixels shorter than a line of callout text, so it sits within the row's
    // height.
    symbol_ = new SymbolImage(QString(), QFontMetrics(callout).height() - 2, colors::secondaryText, frame);
    frameBox->addWidget(symbol_, 0, Qt::AlignCenter);
    line->addWidget(frame);
    title_ = new ElidedLabel(QString(), callout, colors::secondaryText, this, Qt::ElideMiddle);
    line->addWidget(title_);
    line->addSpacing(8);
    line->addStretch(1);
    // The colour is left empty here; setRow sets the real one.
    value_ = new TextLabel(QString(), callout, QColor(), this);
    // The value keeps its whole width; the title is cut instead.
    value_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value_);
    // Seeds the stored row with a newline symbol, so the first setRow compares against it and
    // fills the children.
    row_.symbol = QStringLiteral("\n");
    setRow(row);
}

void PanelRowView::setRow(const PanelRow& row)
{
    // Equal models skip every setter, so callers can push the same row on each refresh without
    // touching the labels.
    if (row == row_) return;
    row_ = row;
    symbol_->setSymbol(row_.symbol);
    title_->setText(row_.title);
    value_->setText(row_.value);
    // A row without its own tint falls back to the primary text colour, which also clears a tint
    // left by an earlier row.
    value_->setColor(row_.valueTint.value_or(colors::primaryText));
}

PanelDivider::PanelDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colors::white(0.1));
}

PanelButtons::PanelButtons(std::function<void(PanelAction)> onAction, QWidget* parent)
    : QWidget(parent), onAction_(std::move(onAction))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The small control size: the buttons take this font unless the caller gives another.
    setFont(textFont(TextStyle::subheadline));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // Both forms are built now and only the text form starts visible, matching form_'s initial
    // value. chooseForm therefore changes nothing until the width calls for icons.
    textForm_ = makeForm(ButtonForm::text);
    iconForm_ = makeForm(ButtonForm::icon);
    stack->addWidget(textForm_);
    stack->addWidget(iconForm_);
    iconForm_->hide();
}

QWidget* PanelButtons::makeForm(ButtonForm form)
{
    auto* row = new QWidget(this);
    row->setObjectName(form == ButtonForm::text ? QStringLiteral("textForm") : QStringLiteral("iconForm"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Each control gets its own button. An alert-settings control is pushed to the far right by an
    // 8-pixel gap and a stretch placed before it.
    for (const PanelControl& control : panelControls(form)) {
        if (control.action == PanelAction::alertSettings) {
            line->addSpacing(8);
            line->addStretch(1);
        }
        auto* button = new QToolButton(row);
        button->setFocusPolicy(Qt::TabFocus);
        button->setCursor(Qt::PointingHandCursor);
        // A control without text shows only its symbol, tinted in the primary text colour;
        // otherwise it shows only its text.
        if (control.text.isEmpty()) {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setIcon(symbolIcon(control.symbol, colors::primaryText));
        } else {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setText(control.text);
        }
        // The tooltip doubles as the accessible name, so icon-only buttons still carry a name.
        button->setToolTip(control.tooltip);
        button->setAccessibleName(control.tooltip);
        // The action is captured by value for each button; a null onAction_ makes clicks do
        // nothing.
        connect(button, &QToolButton::clicked, this, [this, action = control.action] {
            if (onAction_) onAction_(action);
        });
        // Keyed by form as well as action, so the same action has one button in each form and
        // button() can pick the visible one.
        buttons_[{form, control.action}] = button;
        line->addWidget(button);
    }
    return row;
}

// Measured from the text form's layout, which exists and can be asked even while that form is
// hidden.
int PanelButtons::textFormWidth() const { return textForm_->layout()->sizeHint().width(); }

QAbstractButton* PanelButtons::button(PanelAction action) const
{
    // Looks up under the current form only; returns nullptr when that form has no control for the
    // action.
    auto it = buttons_.find({form_, action});
    return it == buttons_.end() ? nullptr : it->second;
}

QSize PanelButtons::sizeHint() const
{
    // Asks for no width of its own: the panel's width decides the form, not the other way round.
    const QWidget* shown = form_ == ButtonForm::text ? textForm_ : iconForm_;
    return {0, shown->sizeHint().height()};
}

// Same as sizeHint, so the zero width lets the panel make this strip narrower than the text form
// needs. That is what allows the icon form to be chosen at all.
QSize PanelButtons::minimumSizeHint() const { return sizeHint(); }

void PanelButtons::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chooseForm();
}

void PanelButtons::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) chooseForm();
}

void PanelButtons::chooseForm()
{
    // setFont in the constructor runs before the forms exist and reaches this method through
    // changeEvent.
    if (!textForm_ || !iconForm_ || width() <= 0) return;  // not laid out yet
    const ButtonForm form = buttonForm(textFormWidth(), width());
    // Returning when the form is unchanged keeps repeated resizes from toggling visibility.
    if (form == form_) return;
    form_ = form;
    textForm_->setVisible(form_ == ButtonForm::text);
    iconForm_->setVisible(form_ == ButtonForm::icon);
    // The height hint depends on which form is shown, so the parent layout must re-read it.
    updateGeometry();
}

}  // namespace ui::panel
