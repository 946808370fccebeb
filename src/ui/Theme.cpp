#include "ui/Theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QThread>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace ui {

QColor color(PaletteColor c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)); }

QColor color(PaletteColor c, double alpha) { return colors::withAlpha(color(c), alpha); }

namespace colors {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor white(double alpha) { return withAlpha(QColor(255, 255, 255), alpha); }
QColor black(double alpha) { return withAlpha(QColor(0, 0, 0), alpha); }

}  // namespace colors

void applyDarkAppearance(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor base(30, 30, 30), window(22, 22, 22), text(235, 235, 235), disabled(120, 120, 120);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 38));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(44, 44, 46));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, color(Palette::blue));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, color(Palette::blue));
    p.setColor(QPalette::PlaceholderText, disabled);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    app.setPalette(p);
    applyTypeface(app);
}

QFont digitFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixelSize);
    return f;
}

namespace {

struct StyleEntry {
    double points;
    QFont::Weight weight;
};

StyleEntry styleEntry(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return {26, QFont::Normal};
    case TextStyle::title: return {22, QFont::Normal};
    case TextStyle::title2: return {17, QFont::Normal};
    case TextStyle::title3: return {15, QFont::Normal};
    case TextStyle::headline: return {13, QFont::DemiBold};
    case TextStyle::body: return {13, QFont::Normal};
    case TextStyle::callout: return {12, QFont::Normal};
    case TextStyle::subheadline: return {11, QFont::Normal};
    case TextStyle::footnote: return {10, QFont::Normal};
    case TextStyle::caption: return {10, QFont::Normal};
    case TextStyle::caption2: return {10, QFont::Normal};
    }
    return {13, QFont::Normal};
}

bool accessibilityTextSizeOn = false;

}  // namespace

int textPixelSize(TextStyle style) { return int(std::lround(styleEntry(style).points * textScale)); }

QFont fontOfSize(double points, QFont::Weight weight) { return typeface(int(std::lround(points * textScale)), weight); }

QFont textFont(TextStyle style) { return fontOfSize(styleEntry(style).points, styleEntry(style).weight); }

QFont textFont(TextStyle style, QFont::Weight weight) { return fontOfSize(styleEntry(style).points, weight); }

double lineHeight(const QFont& f)
{
    // Charts ask for the same font's height at every repaint, and measuring loads a font per family:
    // the last answer is kept, on the GUI thread only and for the whole run (a font must not outlive
    // the application).
    struct Last {
        QFont font;
        double height = 0;
    };
    static Last* last = nullptr;
    const bool gui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (gui && last && last->font == f) return last->height;
    double height = QFontMetricsF(f).height();
    for (const QString& family : f.families()) {
        QFont single = f;
        single.setFamilies({family});
        height = std::max(height, QFontMetricsF(single).height());
    }
    height = std::ceil(height);
    if (gui) {
        if (!last) last = new Last;
        *last = {f, height};
    }
    return height;
}

bool accessibilityTextSize() { return accessibilityTextSizeOn; }
void setAccessibilityTextSize(bool on) { accessibilityTextSizeOn = on; }

}  // namespace ui
