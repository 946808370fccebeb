#include "ui/Symbols.h"

#include <QFile>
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

}  // namespace

bool hasSymbol(const QString& name) { return QFile::exists(resourcePath(name)); }

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio)
{
    const int px = std::max(1, int(std::lround(size * devicePixelRatio)));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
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
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& tint)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(symbolPixmap(name, size, tint));
    return icon;
}

}  // namespace ui
