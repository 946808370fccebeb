#include "ui/kit/CoreBars.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ui {

class CoreColumn : public QWidget {
public:
    CoreColumn(int number, QWidget* parent) : QWidget(parent), number_(QString::number(number))
    {
        setAccessibleName(QStringLiteral("核心 ") + number_);
        const QFont f = textFont(TextStyle::caption2);
        setFont(f);
        setFixedHeight(CoreBars::areaHeight + CoreBars::labelSpacing + int(lineHeight(f)));
        setMinimumWidth(QFontMetrics(f).horizontalAdvance(number_) + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValue(double v)
    {
        if (v == value_) return;
        value_ = v;
        setAccessibleDescription(percentText(v, 0));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area(0, 0, width(), CoreBars::areaHeight);
        QPainterPath track;
        track.addRoundedRect(area, 4, 4);
        p.fillPath(track, colors::white(0.07));
        const QRectF bar = CoreBars::barRect(value_, area);
        if (!bar.isEmpty()) {
            QPainterPath path;
            const double r = std::min(2.0, bar.height() / 2);
            path.addRoundedRect(bar, r, r);
            p.fillPath(path, colors::withAlpha(CoreBars::loadColor(value_), 0.85));
        }
        p.setPen(colors::secondaryText);
        p.drawText(QRectF(0, CoreBars::areaHeight + CoreBars::labelSpacing, width(), height() - CoreBars::areaHeight - CoreBars::labelSpacing),
                   Qt::AlignHCenter | Qt::AlignTop, number_);
    }

private:
    QString number_;
    double value_ = std::nan("");
};

QColor CoreBars::loadColor(double v)
{
    if (v < 0.5) return color(Palette::green);
    if (v < 0.8) return color(Palette::yellow);
    return colors::systemRed;
}

QRectF CoreBars::barRect(double v, const QRectF& area)
{
    if (!(v > 0)) return {};
    const double h = std::max(1.0, std::min(v, 1.0) * area.height());
    // Inset from the sides and the bottom; a full load reaches the top of the track.
    const double top = std::max(area.top(), area.bottom() - 1 - h);
    return QRectF(QPointF(area.left() + 1, top), QPointF(area.right() - 1, area.bottom() - 1));
}

CoreBars::CoreBars(std::vector<double> values, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(columnSpacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setValues(std::move(values));
}

void CoreBars::setValues(std::vector<double> values)
{
    values_ = std::move(values);
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (columns_.size() > values_.size()) {
        delete columns_.back();
        columns_.pop_back();
    }
    while (columns_.size() < values_.size()) {
        auto* column = new CoreColumn(int(columns_.size()) + 1, this);
        row->addWidget(column, 1, Qt::AlignBottom);
        columns_.push_back(column);
    }
    for (size_t i = 0; i < values_.size(); ++i) columns_[i]->setValue(values_[i]);
}

}  // namespace ui
