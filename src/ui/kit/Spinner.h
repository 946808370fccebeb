/*
 * Declares a fixed-size busy indicator whose rotation is driven by a child animation that starts
 * on show and stops on hide.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// A small busy indicator; it turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, QWidget* parent = nullptr);
    Spinner(int size, const QColor& tint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    QColor tint_;
    // Created as a Qt child of the widget in the full constructor, which the shorter one delegates
    // to.
    QVariantAnimation* turn_ = nullptr;
};

}  // namespace ui
