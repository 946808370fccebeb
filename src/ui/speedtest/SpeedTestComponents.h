#pragma once

#include "ui/kit/PanelCard.h"
#include "ui/kit/Spinner.h"
#include "ui/speedtest/SpeedTestTexts.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace ui {
class TextLabel;
class SymbolImage;
}  // namespace ui

namespace ui::speedtab {

// One measured rate in Mbps under its tinted label; "--" without a value.
class ResultTile : public QWidget {
    Q_OBJECT
public:
    ResultTile(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent = nullptr);
    void setValue(std::optional<double> bytesPerSecond);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* value_ = nullptr;
};

// The 270° speed gauge with the number, the unit and the phase text inside.
class SpeedGauge : public QWidget {
    Q_OBJECT
public:
    explicit SpeedGauge(QWidget* parent = nullptr);
    void display(const QString& number, const QString& phase, const QColor& tint, double fraction, bool latency,
              bool animate);
    double fraction() const { return shownFraction_; }
    QSize sizeHint() const override { return {204, 204}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return std::min(width, 204); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TextLabel* number_ = nullptr;
    TextLabel* unit_ = nullptr;
    TextLabel* phase_ = nullptr;
    Spinner* spinner_ = nullptr;
    QWidget* column_ = nullptr;
    QColor tint_;
    double shownFraction_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

// One line of the baseline comparison: a title and the "基准" and "复测" columns, stacked when narrow.
class NetworkComparisonRow : public QWidget {
    Q_OBJECT
public:
    NetworkComparisonRow(const QString& title, std::optional<QString> before, std::optional<QString> after,
                         QWidget* parent = nullptr);
    static QString valueOrDash(const std::optional<QString>& value);
};

}  // namespace ui::speedtab
