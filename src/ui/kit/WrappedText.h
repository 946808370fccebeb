#pragma once

#include <QFont>
#include <QStringList>

class QPainter;
class QRectF;

namespace ui {

// The lines `text` takes at `width`, at most `maxLines` of them; when more text follows, the last
// line is cut with an ellipsis.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines);
// The height of `lineCount` lines of `font`.
double linesHeight(const QFont& font, int lineCount);
// Draws the lines from the top of `rect`, leading-aligned; returns the height used.
double drawLines(QPainter& p, const QRectF& rect, const QStringList& lines, const QFont& font);

}  // namespace ui
