#include "ui/StatusStrip.h"

#include "ui/LabelRenderer.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ui {

namespace {
const int kPadX = 10, kPadY = 4;
}  // namespace

StatusStrip::StatusStrip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), font_(digitFont(13))
{
    setObjectName(QStringLiteral("menubarStrip"));
    setWindowTitle(QStringLiteral("霁岩"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    contentSize_ = labelSize(runs_, font_);
}

void StatusStrip::setRuns(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide)
{
    if (runs == runs_ && guide == guide_) return;
    runs_ = runs;
    if (guide != guide_) {
        guide_ = guide;
        guideSize_ = labelSize(guide_, font_);
    }
    const QSize size = labelSize(runs_, font_).expandedTo(guideSize_);
    if (size != contentSize_) {
        contentSize_ = size;
        placeAtTopRight();
    }
    picture_ = QPixmap();
    update();
}

void StatusStrip::placeAtTopRight()
{
    const QSize size = contentSize_ + QSize(2 * kPadX, 2 * kPadY);
    resize(size);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.right() - size.width() - 8, area.top() + 4);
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
    paintLabel(p, rect(), runs_, font_, colors::primaryText);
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
