#include "ui/kit/Paragraph.h"

#include "platform/Graphemes.h"
#include "ui/Theme.h"
#include "ui/kit/WrappedText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <limits>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// How far a balanced text may be narrowed, as a share of the width.
constexpr double narrowestShare = 0.5;

// Between two ideographs of one word the line breaker finds a WORD JOINER, so Chinese breaks only
// between words (a word wider than the line still breaks where it must).
constexpr char16_t wordJoiner = 0x2060;

bool ideographic(QChar c)
{
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

QString joinedWords(const QString& text)
{
    const std::vector<qsizetype> boundaries = platform::wordBoundaries(text);
    QString joined;
    joined.reserve(text.size() * 2);
    size_t next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        while (next < boundaries.size() && boundaries[next] < i) ++next;
        const bool boundary = next < boundaries.size() && boundaries[next] == i;
        if (i > 0 && !boundary && ideographic(text[i - 1]) && ideographic(text[i])) joined += QChar(wordJoiner);
        joined += text[i];
    }
    return joined;
}

}  // namespace

Paragraph::Paragraph(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Paragraph::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    textChanged();
}

void Paragraph::setColor(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

void Paragraph::setMaximumLines(int lines)
{
    if (lines == maximumLines_) return;
    maximumLines_ = std::max(0, lines);
    textChanged();
}

void Paragraph::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Paragraph::setBalanced(bool on)
{
    if (on == balanced_) return;
    balanced_ = on;
    textChanged();
}

void Paragraph::textChanged()
{
    cachedWidth_ = -1;
    updateGeometry();
    update();
}

QStringList Paragraph::linesAt(int width) const
{
    if (width == cachedWidth_) return cachedLines_;
    const int limit = maximumLines_ > 0 ? maximumLines_ : std::numeric_limits<int>::max();
    QStringList lines = wrappedLines(text_, font(), width, limit);
    if (balanced_ && lines.size() >= 2 && lines.size() < limit) {
        const QString joined = joinedWords(text_);
        const qsizetype count = wrappedLines(joined, font(), width, limit).size();
        if (count < limit) {
            // The narrowest width, to a pixel, at which the text keeps its number of lines.
            int wide = width, narrow = int(width * narrowestShare);
            while (wide - narrow > 1) {
                const int middle = (wide + narrow) / 2;
                if (wrappedLines(joined, font(), middle, limit).size() == count) wide = middle;
                else narrow = middle;
            }
            lines = wrappedLines(joined, font(), wide, limit);
            for (QString& line : lines) line.remove(QChar(wordJoiner));
        }
    }
    cachedWidth_ = width;
    cachedLines_ = lines;
    return lines;
}

int Paragraph::heightForWidth(int width) const
{
    const QStringList lines = linesAt(width);
    return int(std::ceil(lineHeight(font()) * std::max<qsizetype>(1, lines.size())));
}

QSize Paragraph::sizeHint() const
{
    const int natural = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    // A long text asks for a comfortable measure rather than one line across the window.
    const int width = std::min(natural + 1, int(std::ceil(QFontMetricsF(font()).averageCharWidth() * 60)));
    return {width, heightForWidth(width)};
}

QSize Paragraph::minimumSizeHint() const
{
    const int em = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QChar(0x4E00))));
    return {std::min(sizeHint().width(), 4 * em), int(std::ceil(lineHeight(font())))};
}

void Paragraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    const QFontMetricsF fm(font());
    const double step = lineHeight(font());
    // Each line sits in its slot as a one-line label would: the font's line centred in the slot.
    double y = (step - fm.height()) / 2 + fm.ascent();
    for (const QString& line : shownLines()) {
        const double advance = fm.horizontalAdvance(line);
        double x = 0;
        if (alignment_ & Qt::AlignHCenter) x = (width() - advance) / 2;
        else if (alignment_ & Qt::AlignRight) x = width() - advance;
        p.drawText(QPointF(x, y), line);
        y += step;
    }
}

void Paragraph::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) textChanged();
    QWidget::changeEvent(event);
}

}  // namespace ui
