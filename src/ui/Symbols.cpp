#include "ui/Symbols.h"

#include <QFile>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace ui {

namespace {

QString resourcePath(const QString& name)
{
    static const bool loaded = (initSymbolResources(), true);
    (void)loaded;
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

QImage renderSymbol(const QString& name, int px, const QColor& tint)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(resourcePath(name));
    if (renderer.isValid()) {
        renderer.render(&p, QRectF(0, 0, px, px));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(px * 0.3, px * 0.3, px * 0.4, px * 0.4));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
    return image;
}

struct SymbolKey {
    QString name;
    int px = 0;
    QRgb tint = 0;
    qreal dpr = 1;

    bool operator==(const SymbolKey&) const = default;
};

size_t qHash(const SymbolKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.px, key.tint, key.dpr);
}

// Parsing the SVG is most of a symbol's cost, and views repaint the same few symbols at the same few
// sizes, so each one is drawn once per size and tint. The set of names, sizes and tints in use is
// small; the bound only guards against a caller that makes up sizes.
constexpr qsizetype kMaxCachedSymbols = 512;

QMutex symbolMutex;
QHash<SymbolKey, QPixmap> symbolCache;
bool exitHookSet = false;

// Pixmaps must not outlive the application object they were made under.
void clearSymbolCache()
{
    QMutexLocker lock(&symbolMutex);
    symbolCache.clear();
    exitHookSet = false;
}

}  // namespace

bool hasSymbol(const QString& name) { return QFile::exists(resourcePath(name)); }

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio)
{
    const int px = std::max(1, int(std::lround(size * devicePixelRatio)));
    const SymbolKey key{name, px, tint.rgba(), devicePixelRatio};
    QMutexLocker lock(&symbolMutex);
    if (auto found = symbolCache.constFind(key); found != symbolCache.constEnd()) return *found;
    QPixmap pixmap = QPixmap::fromImage(renderSymbol(name, px, tint));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    if (symbolCache.size() >= kMaxCachedSymbols) symbolCache.clear();
    symbolCache.insert(key, pixmap);
    if (!exitHookSet) {
        exitHookSet = true;
        qAddPostRoutine(clearSymbolCache);
    }
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& tint)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(symbolPixmap(name, size, tint));
    return icon;
}

QIcon programIcon()
{
    // The tray item's glyph. Task bars and window switchers draw icons on backgrounds of any colour,
    // so here the white glyph sits on a dark tile.
    QIcon icon;
    for (int px : {16, 24, 32, 48, 64, 128}) {
        QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(28, 28, 28));
        p.drawRoundedRect(QRectF(0, 0, px, px), px * 0.22, px * 0.22);
        const int glyph = int(std::lround(px * 0.8));
        p.drawImage(QPoint((px - glyph) / 2, (px - glyph) / 2), renderSymbol(QStringLiteral("cpu"), glyph, Qt::white));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace ui
