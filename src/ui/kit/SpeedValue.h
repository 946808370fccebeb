#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

class SymbolImage;
class TextLabel;

// A transfer rate in bytes per second behind a tinted symbol ("1.6 MB/s").
class SpeedValue : public QWidget {
    Q_OBJECT
public:
    SpeedValue(const QString& symbol, const QColor& tint, double value, QWidget* parent = nullptr);
    // Drawn at `scale` times its usual size (symbol, text and the gap between them).
    SpeedValue(const QString& symbol, const QColor& tint, double value, double scale, QWidget* parent = nullptr);
    void setValue(double bytesPerSecond);
    QString text() const;

private:
    SymbolImage* image_;
    TextLabel* value_;
};

}  // namespace ui
