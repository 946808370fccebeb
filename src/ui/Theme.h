#pragma once

#include "monitor/Formatters.h"

#include <QColor>
#include <QFont>

class QApplication;

namespace ui {

QColor color(PaletteColor c);

// The dark appearance every window uses: Fusion with a dark palette.
void applyDarkAppearance(QApplication& app);

// Digits of equal width (DejaVu Sans has figure spaces of digit width too), Chinese from Noto.
QFont digitFont(int pixelSize, bool bold = false);

namespace colors {
inline const QColor windowBackground{0, 0, 0};
inline const QColor cardBackground{28, 28, 28};
inline const QColor primaryText{255, 255, 255, 230};
inline const QColor secondaryText{255, 255, 255, 140};
}  // namespace colors

}  // namespace ui
