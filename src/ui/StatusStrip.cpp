#include "ui/StatusStrip.h"

#include "ui/Theme.h"
#include "ui/linux/PanelWindow.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

namespace ui {

namespace {
const int kPadX = 10, kPadY = 4;
const int kEdgeGap = 4;  // from the screen's right edge
}  // namespace

StatusStrip::StatusStrip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      font_(digitFont(13))
{
    setObjectName(QStringLiteral("menubarStrip"));
    setWindowTitle(QStringLiteral("霁岩"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    winId();
    makePanelWindow(this);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (isVisible()) placeAtTopRight();
        });
    resize(stripSize());
}

void StatusStrip::setRuns(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide)
{
    if (runs == runs_ && guide == guide_) return;
    runs_ = runs;
    guide_ = guide;
    const LabelSlots places = labelSlots(runs_, guide_, font_);
    const bool resized = std::ceil(places.width) != std::ceil(slots_.width);
    slots_ = places;
    if (resized) {
        resize(stripSize());
        if (isVisible()) placeAtTopRight();
    }
    picture_ = QPixmap();
    update();
}

QSize StatusStrip::stripSize() const
{
    return QSize(int(std::ceil(slots_.width)) + 2 * kPadX, int(std::ceil(QFontMetricsF(font_).height())) + 2 * kPadY);
}

std::vector<QRectF> StatusStrip::itemRects() const
{
    std::vector<QRectF> rects;
    const auto items = labelItems(runs_);
    for (size_t i = 0; i < slots_.left.size() && i < items.size(); ++i) {
        const qreal width = labelSize(items[i], font_).width();
        rects.emplace_back(kPadX + slots_.left[i], kPadY, width, height() - 2 * kPadY);
    }
    return rects;
}

void StatusStrip::placeAtTopRight()
{
    resize(stripSize());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Once the band is ours, the free area starts below it: the strip stays where it is.
    const int top = !reserved_.isEmpty() && area.top() == reserved_.bottom() + 1 ? reserved_.top() : area.top();
    const QRect place(QPoint(area.right() - width() + 1 - kEdgeGap, top), size());
    move(place.topLeft());
    if (place != reserved_ && isVisible()) {
        reserved_ = place;
        reserveTopBand(this, place);
    }
}

void StatusStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeAtTopRight();
}

void StatusStrip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (reserved_.isEmpty()) return;
    reserved_ = QRect();
    reserveTopBand(this, reserved_);
}

// The line changes once a second at most while the strip may be repainted far more often (the window
// manager exposes it, a compositor redraws it), so it is drawn once into a picture and copied after.
void StatusStrip::render()
{
    const qreal dpr = devicePixelRatioF();
    picture_ = QPixmap(size() * dpr);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(path, QColor(20, 20, 20, 235));
    p.setPen(QColor(255, 255, 255, 40));
    p.drawPath(path);
    paintLabelInSlots(p, rect().adjusted(kPadX, 0, -kPadX, 0), runs_, slots_, font_, colors::primaryText);
    ++renderCount_;
}

void StatusStrip::paintEvent(QPaintEvent*)
{
    if (picture_.isNull() || picture_.size() != size() * devicePixelRatioF() ||
        picture_.devicePixelRatio() != devicePixelRatioF())
        render();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(0, 0, picture_);
}

void StatusStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onClick) onClick(mapToGlobal(QPoint(0, height())));
}

}  // namespace ui
