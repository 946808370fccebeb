#pragma once

#include "monitor/Formatters.h"

#include <QColor>
#include <QFont>

class QApplication;

namespace ui {

QColor color(PaletteColor c);
// A palette colour at an opacity of 0…1.
QColor color(PaletteColor c, double alpha);

// The dark appearance every window uses: Fusion with a dark palette.
void applyDarkAppearance(QApplication& app);

// Digits of equal width (DejaVu Sans has figure spaces of digit width too), Chinese from Noto.
QFont digitFont(int pixelSize, bool bold = false);

namespace colors {
inline const QColor windowBackground{0, 0, 0};
inline const QColor cardBackground{28, 28, 28};
inline const QColor primaryText{255, 255, 255, 230};
inline const QColor secondaryText{255, 255, 255, 140};
inline const QColor tertiaryText{255, 255, 255, 64};
// The system's own red and orange in the dark appearance, apart from the palette's orange.
inline const QColor systemRed{255, 69, 58};
inline const QColor systemOrange{255, 159, 10};

// White at an opacity of 0…1: the light overlays of the dark window.
QColor white(double alpha);
QColor black(double alpha);
QColor withAlpha(QColor c, double alpha);
}  // namespace colors

// The semantic text styles. Sizes are the design's points times `textScale`, one pixel a
// point, so that small Chinese text stays legible on ordinary screens.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

inline constexpr double textScale = 1.2;

// The style's pixel size (scaled).
int textPixelSize(TextStyle style);
// The style's font: DejaVu Sans for Latin letters and digits (all digits one width), Noto Sans CJK SC
// for Han characters. Headline is semibold unless a weight is given.
QFont textFont(TextStyle style);
QFont textFont(TextStyle style, QFont::Weight weight);
// A fixed size in the design's points (scaled like the styles).
QFont fontOfSize(double points, QFont::Weight weight = QFont::Normal);

// The height of a line of the font's text whichever of its families draws it: Han characters come
// from Noto Sans CJK, whose lines are taller than DejaVu's.
double lineHeight(const QFont& font);

// Whether the user's text size is one of the accessibility sizes. Linux has no such setting, so it is
// off unless a test or a caller turns it on.
bool accessibilityTextSize();
void setAccessibilityTextSize(bool on);

}  // namespace ui
