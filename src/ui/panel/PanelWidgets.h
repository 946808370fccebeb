#pragma once

#include "ui/panel/PanelModel.h"

#include <QWidget>
#include <functional>
#include <map>

class QAbstractButton;

namespace ui {
class ElidedLabel;
class SegmentedBar;
class SymbolImage;
class TextLabel;
}  // namespace ui

// The tray panel's widgets; each shows its view model and nothing else.
namespace ui::panel {

// Title and value over a thin bar, with an optional detail line below.
class PanelMeterView : public QWidget {
    Q_OBJECT
public:
    explicit PanelMeterView(const PanelMeter& meter, QWidget* parent = nullptr);
    void setMeter(const PanelMeter& meter);
    const PanelMeter& meter() const { return meter_; }

private:
    PanelMeter meter_;
    TextLabel* title_;
    TextLabel* value_;
    SegmentedBar* bar_;
    TextLabel* detail_;
};

// Symbol, title and value on one line; the title gives way first when the line is short.
class PanelRowView : public QWidget {
    Q_OBJECT
public:
    explicit PanelRowView(const PanelRow& row, QWidget* parent = nullptr);
    void setRow(const PanelRow& row);
    const PanelRow& row() const { return row_; }

private:
    PanelRow row_;
    SymbolImage* symbol_;
    ElidedLabel* title_;
    TextLabel* value_;
};

// A one-pixel faint line across the panel.
class PanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit PanelDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The row of controls at the bottom, in the form with words while that fits its width, else in the
// form with symbols only. Both forms exist; one is shown.
class PanelButtons : public QWidget {
    Q_OBJECT
public:
    explicit PanelButtons(std::function<void(PanelAction)> onAction, QWidget* parent = nullptr);

    ButtonForm form() const { return form_; }
    // The width the form with words asks for at the present font.
    int textFormWidth() const;
    // The shown control of an action.
    QAbstractButton* button(PanelAction action) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeForm(ButtonForm form);
    void chooseForm();

    std::function<void(PanelAction)> onAction_;
    QWidget* textForm_ = nullptr;
    QWidget* iconForm_ = nullptr;
    std::map<std::pair<ButtonForm, PanelAction>, QAbstractButton*> buttons_;
    ButtonForm form_ = ButtonForm::text;
};

}  // namespace ui::panel
