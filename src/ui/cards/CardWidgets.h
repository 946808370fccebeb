#pragma once

#include "ui/cards/CardModel.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

namespace ui::cards {

QColor toneColor(Tone tone);

// A row whose whole rectangle is one plain button: a click anywhere on it toggles what it shows.
class ClickableRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClickableRow(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "按 CPU" / "按内存": a caption on a capsule, blue while on.
class SortChip : public QAbstractButton {
    Q_OBJECT
public:
    SortChip(const QString& title, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

// A chevron that points right, or down while expanded.
class DisclosureChevron : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameWidth = 12;
    explicit DisclosureChevron(bool expanded = false, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool expanded_ = false;
};

// A thin line between sections; `opacity` of the separator colour.
QWidget* makeDivider(double opacity, QWidget* parent = nullptr);

}  // namespace ui::cards
