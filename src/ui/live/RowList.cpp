/*
 * RowList keeps one InfoRow per Row, growing or shrinking from the end and rewriting every row's
 * label, value and dot on each change; Divider paints a one-pixel line.
 */
#include "ui/live/RowList.h"

#include "ui/Theme.h"
#include "ui/kit/InfoRow.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ui::live {

RowList::RowList(QWidget* parent, int spacing) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RowList::setRows(const std::vector<Row>& rows)
{
    // Skips all work when the rows are equal and the widget count already matches.
    if (rows == rows_ && widgets_.size() == rows.size()) return;
    rows_ = rows;
    while (widgets_.size() > rows.size()) {
        delete widgets_.back();
        widgets_.pop_back();
    }
    while (widgets_.size() < rows.size()) {
        auto* row = new InfoRow(QString(), QString(), std::nullopt, this);
        layout()->addWidget(row);
        widgets_.push_back(row);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        widgets_[i]->setLabel(rows[i].label);
        widgets_[i]->setValue(rows[i].value);
        widgets_[i]->setDot(rows[i].dot);
    }
    // An empty list hides the widget, so it takes no space in its column.
    setVisible(!rows.empty());
}

Divider::Divider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The system separator colour at 40 % opacity.
    p.fillRect(rect(), colors::white(0.24 * 0.4));
}

}  // namespace ui::live
