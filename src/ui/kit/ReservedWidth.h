#pragma once

#include <QStringList>

class QAbstractButton;

namespace ui {

// Keeps a button as wide as the widest of the titles it shows in turn (with its present font, style
// and icon), so that it and its neighbours in a row stay where the pointer left them when the title
// changes. Call it once the button has its style and icon.
void reserveWidthFor(QAbstractButton* button, const QStringList& titles);

}  // namespace ui
