#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// One line of plain text that is cut with an ellipsis (in the middle by default) when it does not
// fit, instead of widening its row. Outside data (process and thread names) is never read as markup.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr,
                Qt::TextElideMode mode = Qt::ElideMiddle);

    void setText(const QString& text);
    void setColor(const QColor& color);
    QString text() const { return text_; }
    // What is drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    Qt::TextElideMode mode_;
};

}  // namespace ui
