#include "ui/WindowPlace.h"

#include "platform/Settings.h"
#include "ui/linux/PanelWindow.h"
#include "ui/linux/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// Enough of the window on a screen to grab its title bar and bring it back.
const int kGrip = 48;
// Saved coordinates beyond this are no place on any desktop.
const qint64 kFar = 1 << 20;
// Until the window manager has framed one of our windows: about what the common themes draw.
const QMargins kTypicalFrame(5, 30, 5, 6);

// One axis of the rule: where the client area starts and how long it is.
struct Span {
    int start;
    int length;
};

Span fitSpan(qint64 start, qint64 length, qint64 areaStart, qint64 areaLength, qint64 before, qint64 after, qint64 minimum)
{
    length = std::max(std::min(length, areaLength - before - after), minimum);
    const qint64 outer = before + length + after;
    qint64 frameStart = start - before;
    frameStart = outer <= areaLength ? std::clamp(frameStart, areaStart, areaStart + areaLength - outer) : areaStart;
    return {int(frameStart + before), int(length)};
}

// The frame the window manager draws around a mapped window.
QMargins mappedFrame(QWidget* window)
{
    if (const auto extents = frameExtents(window)) return *extents;
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return QMargins(std::max(0, frame.left()), std::max(0, frame.top()), std::max(0, frame.right()), std::max(0, frame.bottom()));
}

// Every decorated window of ours gets the same frame from one window manager while it is neither
// maximised nor full screen (xfwm4 and openbox draw an enlarged one without side or bottom borders).
std::optional<QMargins> seenFrame;

QMargins expectedFrame(QWidget* window)
{
    if (const auto extents = frameExtents(window)) return *extents;
    if (seenFrame) return *seenFrame;
    return QGuiApplication::platformName() == QLatin1String("xcb") ? kTypicalFrame : QMargins();
}

bool maximisedOrFullScreen(const QWidget* window)
{
    return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// The free areas of the present screens, the primary first, clear of our own panel's band.
QList<QRect> workAreas()
{
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas << screen->availableGeometry();
    const QRect band = reservedTopBand();
    for (QRect& area : areas) area = areaBelowBand(area, band);
    return areas;
}

}  // namespace

QRect areaBelowBand(const QRect& area, const QRect& band)
{
    if (band.isEmpty() || band.right() < area.left() || band.left() > area.right() || band.bottom() < area.top() ||
        band.bottom() >= area.bottom())
        return area;
    QRect rest = area;
    rest.setTop(band.bottom() + 1);
    return rest;
}

QRect placedInArea(const QRect& wanted, const QRect& area, const QMargins& frame, const QSize& minimum)
{
    const Span x = fitSpan(wanted.x(), wanted.width(), area.x(), area.width(), frame.left(), frame.right(), minimum.width());
    const Span y = fitSpan(wanted.y(), wanted.height(), area.y(), area.height(), frame.top(), frame.bottom(), minimum.height());
    return QRect(x.start, y.start, x.length, y.length);
}

QRect centredInArea(const QSize& size, const QRect& area, const QMargins& frame, const QSize& minimum)
{
    QRect outer = placedInArea(QRect(QPoint(), size), area, frame, minimum).marginsAdded(frame);
    outer.moveCenter(area.center());
    return placedInArea(outer.marginsRemoved(frame), area, frame, minimum);
}

QSize minimumInArea(const QSize& minimum, const QRect& area, const QMargins& frame)
{
    const int room = std::max(0, area.height() - frame.top() - frame.bottom());
    return QSize(minimum.width(), std::min(minimum.height(), room));
}

namespace {

bool isPlace(const QRect& saved)
{
    // In 64 bits: a hand-edited value may hold the smallest int, whose negation an int cannot hold.
    return saved.isValid() && std::abs(qint64(saved.x())) <= kFar && std::abs(qint64(saved.y())) <= kFar &&
           saved.width() <= kFar && saved.height() <= kFar;
}

// The work area a window last left at `saved` opens on again: the one with most of it, where enough of
// it is there to grab; none where its screen is gone.
const QRect* homeArea(const QRect& saved, const QList<QRect>& screens)
{
    const QRect* home = nullptr;
    qint64 best = 0;
    for (const QRect& area : screens) {
        const QRect shared = area.intersected(saved);
        const qint64 overlap = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (overlap > best && shared.width() >= kGrip && shared.height() >= kGrip) {
            best = overlap;
            home = &area;
        }
    }
    return home;
}

}  // namespace

std::optional<QRect> restoredWindowGeometry(const QRect& saved, const QList<QRect>& screens, const QSize& minimum,
                                            const QMargins& frame)
{
    if (!isPlace(saved) || screens.isEmpty()) return std::nullopt;
    if (const QRect* home = homeArea(saved, screens)) return placedInArea(saved, *home, frame, minimum);
    return centredInArea(saved.size(), screens.first(), frame, minimum);
}

WorkAreaKeeper::WorkAreaKeeper(QWidget* window, MinimumHeight minimumHeight)
    : QObject(window), window_(window), defaultSize_(window->size())
{
    if (minimumHeight == MinimumHeight::yields) askedMinimumHeight_ = window->minimumHeight();
    window->installEventFilter(this);
}

void WorkAreaKeeper::placeAt(const QRect& wanted)
{
    wanted_ = wanted;
    place();
    asked_ = true;
}

std::optional<QRect> WorkAreaKeeper::fitted(std::optional<QMargins> known)
{
    const QList<QRect> areas = workAreas();
    if (areas.isEmpty()) return std::nullopt;
    const QMargins frame = known ? *known : expectedFrame(window_);
    QSize minimum = window_->minimumSize();
    if (askedMinimumHeight_) {
        const QRect* home = isPlace(wanted_) ? homeArea(wanted_, areas) : nullptr;
        minimum = minimumInArea(QSize(minimum.width(), *askedMinimumHeight_), home ? *home : areas.first(), frame);
        // The window manager holds the window to the minimum it is told, so the shorter one is set too.
        if (minimum != window_->minimumSize()) window_->setMinimumSize(minimum);
    }
    return restoredWindowGeometry(wanted_, areas, minimum, frame)
        .value_or(centredInArea(defaultSize_, areas.first(), frame, minimum));
}

void WorkAreaKeeper::place(std::optional<QMargins> known)
{
    givenBackAt_.reset();
    refitWhenGivenBack_ = false;
    if (!window_ || maximisedOrFullScreen(window_)) return;
    const auto fit = fitted(known);
    if (!fit) return;
    placed_ = *fit;
    if (window_->geometry() != placed_) window_->setGeometry(placed_);
}

void WorkAreaKeeper::placeAgain(std::optional<QMargins> known)
{
    // Moved or resized since it was put there: that is where it is asked to be now. The size a
    // maximised window has is the window manager's, not asked for.
    if (!maximisedOrFullScreen(window_) && window_->geometry() != placed_) wanted_ = window_->geometry();
    place(known);
}

void WorkAreaKeeper::fitReturnPlace(const QMargins& frame, bool normalFrame)
{
    const auto back = fitted(frame);
    if (!back || (normalFrame && *back == placed_)) return;
    // Moving a maximised window would un-maximise it, and the window manager keeps the place of the
    // map to give back: the window is moved from there when it comes back.
    givenBackAt_ = placed_;
    refitWhenGivenBack_ = !normalFrame;
    if (*back == placed_) return;
    placed_ = *back;
    emit returnPlaceFitted(placed_);
}

void WorkAreaKeeper::takeBack()
{
    givenBackAt_.reset();
    if (refitWhenGivenBack_) {
        refitWhenGivenBack_ = false;
        // xfwm4 and openbox tell the frame before the place they give back, so the frame is the normal
        // one now.
        seenFrame = mappedFrame(window_);
        if (const auto back = fitted(seenFrame)) placed_ = *back;
    }
    if (window_->geometry() != placed_) window_->setGeometry(placed_);
}

bool WorkAreaKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (!window_) return QObject::eventFilter(watched, event);
    QWindow* handle = window_->windowHandle();
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            // A dialog takes its place over its parent while it handles this event, so the place is
            // settled when its native window is shown, after that and before the map.
            if (handle) handle->installEventFilter(this);
            break;
        // Managers tell the place they give back and the state in either order.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (givenBackAt_ && !maximisedOrFullScreen(window_) && window_->geometry() == *givenBackAt_) takeBack();
            break;
        default:
            break;
        }
    } else if (watched == handle && event->type() == QEvent::Show) {
        placeAgain();
        awaitingMap_ = true;
    } else if (watched == handle && event->type() == QEvent::Expose && awaitingMap_ && handle->isExposed()) {
        awaitingMap_ = false;
        // The frame just read is the one to keep clear, without asking the server again.
        const QMargins frame = mappedFrame(window_);
        if (!maximisedOrFullScreen(window_)) {
            seenFrame = frame;
            placeAgain(frame);
        } else if (asked_) {
            // The frame of an enlarged window is no guide to the normal one; until that is known, the
            // place to go back to is fitted as far as the enlarged frame tells, and again once given back.
            if (seenFrame) fitReturnPlace(*seenFrame, true);
            else fitReturnPlace(frame, false);
        }
        asked_ = false;
    }
    return QObject::eventFilter(watched, event);
}

WindowPlace::WindowPlace(QWidget* window, platform::Settings& settings, const QString& key)
    : QObject(window), window_(window), settings_(settings), key_(key), maximisedKey_(key + QStringLiteral(".maximized")),
      keeper_(new WorkAreaKeeper(window))
{
    connect(keeper_, &WorkAreaKeeper::returnPlaceFitted, this, [this](const QRect& place) { normal_ = place; });
    restore(settings_.value(key_).toRect(), settings_.boolValue(maximisedKey_) ? Qt::WindowMaximized : Qt::WindowNoState);
    window->installEventFilter(this);
}

void WindowPlace::restore(const QRect& place, Qt::WindowStates enlarged)
{
    keeper_->placeAt(place);
    normal_ = window_->geometry();
    // Set before the map, so the window manager enlarges it over the place just given and has that
    // place to return to.
    if (enlarged) window_->setWindowState(window_->windowState() | enlarged);
}

bool WindowPlace::enlarged() const { return maximisedOrFullScreen(window_) || managerHoldsEnlarged(window_); }

void WindowPlace::save()
{
    if (!window_) return;
    // Qt does not keep the place a window maximised by the window manager returns to under X11.
    const QRect place = enlarged() ? normal_ : window_->geometry();
    const bool maximised = window_->windowState() & Qt::WindowMaximized;
    // Closing sends both a close and a hide, and quitting saves once more: each write syncs the file.
    if (!settings_.contains(key_) || settings_.value(key_).toRect() != place) settings_.setValue(key_, place);
    if (maximised && !settings_.boolValue(maximisedKey_)) settings_.setValue(maximisedKey_, true);
    if (!maximised && settings_.contains(maximisedKey_)) settings_.remove(maximisedKey_);
}

bool WindowPlace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show: {
            // Closed maximised or full screen and shown again, it still has that size, which the window
            // manager would take for the place to go back to: as at a start, the normal place goes
            // first and the state after it.
            const Qt::WindowStates enlarged = window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
            if (!event->spontaneous() && enlarged && window_->geometry() != normal_) {
                const QRect place = normal_;  // dropping the state below takes the enlarged size for it
                window_->setWindowState(window_->windowState() & ~enlarged);
                restore(place, enlarged);
            }
            break;
        }
        case QEvent::Hide:
        case QEvent::Close:
            save();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (!enlarged()) normal_ = window_->geometry();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
