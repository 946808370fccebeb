#pragma once

#include "platform/ShapingLanguage.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

#include <algorithm>

// The program's one type voice, decided here for every window, picture and test: Noto Sans CJK SC
// draws Han, Latin letters and digits alike, so a label such as "321 次" keeps one weight, one
// baseline and one line height. Its digits are all one width (figures that update do not jitter),
// and of its weights Debian ships Regular and Bold; a semibold request takes Bold. DejaVu Sans only
// stands in for the few marks the CJK font lacks (the figure and thin spaces).
// Header-only so that the test programs, which link no view library, set up the same font.
namespace ui {

inline QStringList typefaceFamilies() { return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")}; }

inline QFont typeface(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setFamilies(typefaceFamilies());
    f.setPixelSize(std::max(1, pixelSize));
    f.setWeight(weight);
    return f;
}

// Widgets the program does not give a font of their own (menus, pickers, dialogs, text fields) take
// the same family at the desktop's size; and every text keeps its Simplified Chinese forms whatever
// the user's locale (called before anything is drawn).
inline void applyTypeface(QApplication& app)
{
    platform::shapeAsSimplifiedChinese();
    QFont f = QApplication::font();
    f.setFamilies(typefaceFamilies());
    app.setFont(f);
}

}  // namespace ui
