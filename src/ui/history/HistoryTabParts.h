#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

namespace ui {

// Cells of at least 320 wide in as many equal columns as fit, 12 apart both ways.
class ChartGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumn = 320;
    static constexpr int gap = 12;

    explicit ChartGrid(QWidget* parent = nullptr);
    void addCell(QWidget* cell);
    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    std::vector<QWidget*> cells_;
};

// A card: the dashboard's dark grey rounded plate behind its children.
class CardPlate : public QWidget {
    Q_OBJECT
public:
    explicit CardPlate(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One alert event as a clickable row: symbol, title, date and a chevron.
class EventRow : public QAbstractButton {
    Q_OBJECT
public:
    EventRow(const QString& symbol, const QString& title, const QString& date, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_, title_, date_;
};

// The short dashed yellow line that stands for the alert's time in the legend.
class EventLineGlyph : public QWidget {
    Q_OBJECT
public:
    explicit EventLineGlyph(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol, a title and a description, centred: the state of a page with nothing to show.
class EmptyStatePanel : public QWidget {
    Q_OBJECT
public:
    EmptyStatePanel(const QString& symbol, const QString& title, const QString& description, int minimumHeight,
                    QWidget* parent = nullptr);
};

}  // namespace ui
