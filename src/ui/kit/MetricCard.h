#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QVBoxLayout;

namespace ui {

class TextLabel;

// A titled card: the symbol and title in the tint over the caller's content, on a rounded dark grey
// plate with a faint inner border. The card fills the cell it is given; its content sits top-leading.
class MetricCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    static constexpr double cornerRadius = 20;

    MetricCard(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent = nullptr);

    // Content goes here, top to bottom.
    QVBoxLayout* contentLayout() const { return content_; }
    // Adds one widget to the content (the card takes it over).
    void addContent(QWidget* widget);
    // Removes and deletes the whole content.
    void clearContent();

    void setTitle(const QString& title);
    void setTint(const QColor& tint);
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHeader();

    QString title_, symbol_;
    QColor tint_;
    QWidget* header_ = nullptr;
    class SymbolImage* image_ = nullptr;
    TextLabel* titleLabel_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

// A small tinted symbol image of a fixed size, for headers and readouts.
class SymbolImage : public QWidget {
    Q_OBJECT
public:
    SymbolImage(const QString& name, int size, const QColor& tint, QWidget* parent = nullptr);
    void setSymbol(const QString& name);
    void setTint(const QColor& tint);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    int size_;
    QColor tint_;
    QPixmap cache_;
    QString cachedName_;
    QColor cachedTint_;
};

}  // namespace ui
