/*
 * Declares a fixed-size caption widget whose size hint is measured from its text and font.
 */
#pragma once

#include <QWidget>

namespace ui {

// A caption on a faint capsule.
class Tag : public QWidget {
    Q_OBJECT
public:
    explicit Tag(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    // The minimum equals the preferred size, so a layout can never squeeze the caption.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace ui
