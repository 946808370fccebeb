#pragma once

#include "ui/Theme.h"

#include <QLabel>

namespace ui {

// A label that never reads its text as markup: outside data (names of processes, devices, files)
// shows exactly as it is.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent = nullptr);
    TextLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);
    TextLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setTextStyle(TextStyle style);
    void setTextStyle(TextStyle style, QFont::Weight weight);
    // Wrapped text takes the height its lines need at the width it is given; a single line keeps a
    // fixed height. (Hides QLabel's: call it through a TextLabel.)
    void setWordWrap(bool on);
    // One line that, when its row is short of room, ends in an ellipsis instead of widening the row:
    // for values that may be as long as whatever a device or a file says.
    void setElided(bool on);
    // The text colour; an invalid colour returns to the palette's own.
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    // Tall enough for Han characters too, whose font has taller lines than the digits' font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int textHeight() const;
    QColor color_;
    bool elided_ = false;
    mutable int lineHeight_ = -1;
};

}  // namespace ui
