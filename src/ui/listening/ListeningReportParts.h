#pragma once

#include "ui/listening/ListeningPageModel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QWidget>

namespace ui {
class TextLabel;
}

// The small building blocks of the listening tab's report.
namespace ui::listening {

// A button whose face is a layout of labels and symbols; the whole rectangle takes the click.
class ContentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ContentButton(QWidget* parent = nullptr);
    // Children never take the pointer from the button; call once the face is built.
    void sealFace();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// One headphone group: name, listening time, its share as a bar, and a mark when it is the one shown.
ContentButton* headphoneRow(const HeadphoneRowModel& model, QWidget* parent);

// Two stats side by side while they fit, one above the other when they don't.
class StatPair : public QWidget {
    Q_OBJECT
public:
    explicit StatPair(QWidget* parent);
    QBoxLayout* box() const { return layout_; }
    void fit(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_;
};

// A stat: its label over its value; `value` receives the value's label.
QWidget* stat(const QString& label, TextLabel** value, const QString& name, QWidget* parent);

}  // namespace ui::listening
