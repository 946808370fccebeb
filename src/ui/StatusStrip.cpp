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
QFont stripFont() { return digitFont(13); }
}  // namespace

StatusStrip::StatusStrip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("menubarStrip"));
    setWindowTitle(QStringLiteral("霁岩"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    contentSize_ = labelSize(runs_, stripFont());
}

void StatusStrip::setRuns(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide)
{
    if (runs == runs_ && guide == guide_) return;
    runs_ = runs;
    if (guide != guide_) {
        guide_ = guide;
        guideSize_ = labelSize(guide_, stripFont());
    }
    const QSize size = labelSize(runs_, stripFont()).expandedTo(guideSize_);
    if (size != contentSize_) {
        contentSize_ = size;
        placeAtTopRight();
    }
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

void StatusStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(path, QColor(20, 20, 20, 235));
    p.setPen(QColor(255, 255, 255, 40));
    p.drawPath(path);
    paintLabel(p, rect(), runs_, stripFont(), colors::primaryText);
}

void StatusStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onClick) onClick(mapToGlobal(QPoint(0, height())));
}

}  // namespace ui
