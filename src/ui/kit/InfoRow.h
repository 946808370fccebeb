#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace ui {

class TextLabel;

// A label on the left and its value at the right edge, with an optional colour dot in front. Without
// a dot the label starts at the left edge (no space kept for it).
class InfoRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 8;

    InfoRow(const QString& label, const QString& value, std::optional<QColor> dot = std::nullopt, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setDot(std::optional<QColor> dot);
    void setValueColor(const QColor& color);
    QString label() const;
    QString value() const;
    std::optional<QColor> dot() const { return dot_; }

private:
    class Dot* dotWidget_;
    TextLabel* label_;
    TextLabel* value_;
    std::optional<QColor> dot_;
};

}  // namespace ui
