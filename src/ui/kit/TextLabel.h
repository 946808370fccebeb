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
    // The text colour; an invalid colour returns to the palette's own.
    void setColor(const QColor& color);
    QColor color() const { return color_; }

private:
    QColor color_;
};

}  // namespace ui
