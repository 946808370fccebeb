#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace ui {

// Plain text wrapped to the width it is given and drawn by the widget itself, so what it draws and
// the height it asks for always agree: at most `maximumLines` lines (0: as many as the text needs),
// the last one cut with an ellipsis when more text follows. A balanced paragraph wraps at the
// narrowest width that keeps its number of lines, so that its last line is not a stray word or two,
// and breaks Chinese only between words.
// Outside data (device names, labels the user typed) is never read as markup.
class Paragraph : public QWidget {
    Q_OBJECT
public:
    Paragraph(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(const QColor& color);
    void setMaximumLines(int lines);
    // Leading (the default), centred or trailing lines.
    void setAlignment(Qt::Alignment alignment);
    void setBalanced(bool on);

    // The lines drawn at `width`.
    QStringList linesAt(int width) const;
    QStringList shownLines() const { return linesAt(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void textChanged();

    QString text_;
    QColor color_;
    int maximumLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool balanced_ = false;
    // The last layout asked for, as painting and the layout ask for the same width in turn.
    mutable int cachedWidth_ = -1;
    mutable QStringList cachedLines_;
};

}  // namespace ui
