#pragma once

#include "ui/live/LiveTabModel.h"

#include <QWidget>
#include <vector>

namespace ui {
class InfoRow;
}

namespace ui::live {

// A column of info rows that follows a list of rows, reusing the rows it has: a changed value
// repaints one label, not the card.
class RowList : public QWidget {
    Q_OBJECT
public:
    explicit RowList(QWidget* parent = nullptr, int spacing = 12);
    void setRows(const std::vector<Row>& rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
    std::vector<InfoRow*> widgets_;
};

// A faint horizontal line between sections of a card.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui::live
