#pragma once

#include "monitor/Formatters.h"
#include "ui/kit/Typeface.h"

#include <QColor>
#include <QFont>

class QApplication;

namespace ui {

QColor color(PaletteColor c);
// A palette colour at an opacity of 0…1.
QColor color(PaletteColor c, double alpha);

// The dark appearance every window uses: Fusion with a dark palette, and the program's typeface.
void applyDarkAppearance(QApplication& app);

// The tray strip's readout, which pads its numbers with figure spaces: DejaVu Sans draws those at the
// width of its digits, the CJK typeface has none. Everything else uses the typeface (Typeface.h).
QFont digitFont(int pixelSize);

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
// The style's font in the program's typeface (Typeface.h). Headline is semibold unless a weight is given.
QFont textFont(TextStyle style);
QFont textFont(TextStyle style, QFont::Weight weight);
// A fixed size in the design's points (scaled like the styles).
QFont fontOfSize(double points, QFont::Weight weight = QFont::Normal);

// The height of a line of the font's text whichever of its families draws it (a mark from the stand-in
// family must not make a line taller than the space kept for it).
double lineHeight(const QFont& font);

// Whether the user's text size is one of the accessibility sizes. Linux has no such setting, so it is
// off unless a test or a caller turns it on.
bool accessibilityTextSize();
void setAccessibilityTextSize(bool on);

}  // namespace ui
