#pragma once

#include "health/HealthReport.h"

#include <QImage>
#include <QSize>

class QPainter;

namespace ui {

// The share card of a whole report: 390 wide, its height from its content, dark whatever the
// application's palette is.
inline constexpr int healthShareCardWidth = 390;
QSize healthShareCardSize(const HealthReport& report);
// Paints the card with its top left corner at the painter's origin.
void paintHealthShareCard(QPainter& p, const HealthReport& report);
// The card as a picture at `scale` pixels per point; a null image when it can't be made.
QImage renderHealthShareCard(const HealthReport& report, double scale = 3);

}  // namespace ui
