/*
 * Decides whether a watched window can be seen and emits visibleChanged on each change. Event
 * filters on the widget and on its platform window feed evaluate(), which reads a WindowState from
 * the state source. A closed, hidden or minimised window stops counting at once. Any exposure
 * counts again at once and cancels a pending hide. A wholly covered window starts one delayed hide
 * through the HideTimer, which hideAfterDelay ends unless cancelHide runs first. Until attach is
 * called nothing is read and the window counts as visible.
 */
#include "ui/WindowVisibility.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

QtHideTimer::QtHideTimer()
{
    // Single-shot, so each start fires at most once, and starting again replaces the earlier
    // deadline.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (fire_) fire_();
    });
}

void QtHideTimer::start(int milliseconds, std::function<void()> fire)
{
    fire_ = std::move(fire);
    timer_.start(milliseconds);
}

void QtHideTimer::stop()
{
    timer_.stop();
    // Dropping the callback makes a timeout that still arrives do nothing.
    fire_ = nullptr;
}

// An empty source falls back to stateOf; the timer is used without a check, so one must be given.
WindowVisibility::WindowVisibility(StateSource source, std::unique_ptr<HideTimer> timer, QObject* parent)
    : QObject(parent), source_(source ? std::move(source) : StateSource(&WindowVisibility::stateOf)),
      timer_(std::move(timer))
{
}

WindowVisibility::~WindowVisibility()
{
    // The timer is stopped first, so the hide callback, which captures this, cannot run after
    // destruction.
    timer_->stop();
    if (window_) window_->removeEventFilter(this);
    if (platformWindow_) platformWindow_->removeEventFilter(this);
}

WindowState WindowVisibility::stateOf(QWidget* window)
{
    WindowState s;
    s.shown = window->isVisible();
    s.minimized = window->isMinimized();
    QWindow* handle = window->windowHandle();
    // A widget with no platform window yet counts as partly visible exactly when it is shown.
    s.partlyVisible = handle ? handle->isExposed() : s.shown;
    return s;
}

void WindowVisibility::attach(QWidget* window)
{
    if (!window || window == window_) return;
    if (window_) window_->removeEventFilter(this);
    if (platformWindow_) platformWindow_->removeEventFilter(this);
    window_ = window;
    window_->installEventFilter(this);
    // Exposure is reported to the platform window, not to the widget.
    platformWindow_ = window_->windowHandle();
    if (platformWindow_) platformWindow_->installEventFilter(this);
    // Reads the new window at once, so visible_ matches it without waiting for an event.
    update(false);
}

bool WindowVisibility::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ || watched == platformWindow_) {
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::Hide:
            // The widget still reads as visible while its hide event is delivered.
            update(true);
            break;
        case QEvent::Show:
            // A window being shown is on top; its exposure is reported a moment later.
            evaluate(false, true);
            break;
        case QEvent::WindowStateChange:
        case QEvent::Expose:
        case QEvent::WindowActivate:
            update(false);
            break;
        case QEvent::WinIdChange:
            // The platform window can appear or change after attach, as for a widget attached
            // before it had one; the filter follows it.
            if (watched == window_ && window_->windowHandle() != platformWindow_) {
                if (platformWindow_) platformWindow_->removeEventFilter(this);
                platformWindow_ = window_->windowHandle();
                if (platformWindow_) platformWindow_->installEventFilter(this);
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowVisibility::update(bool closing) { evaluate(closing, false); }

void WindowVisibility::evaluate(bool closing, bool showing)
{
    if (!window_) return;
    WindowState s = source_(window_);
    if (showing) s.partlyVisible = true;
    if (closing || !s.shown || s.minimized) {
        cancelHide();
        setVisible(false);
    } else if (s.partlyVisible) {
        cancelHide();
        setVisible(true);
    } else {
        // Open but wholly covered: hide later, keeping the first deadline of a pending hide.
        if (!visible_ || hidePending_) return;
        // Example: a window that is shown, not minimised, unexposed and still visible starts one
        // 30,000 ms timer; an Expose before then cancels it and sends no signal.
        hidePending_ = true;
        timer_->start(hideDelayMs, [this] { hideAfterDelay(); });
    }
}

void WindowVisibility::hideAfterDelay()
{
    if (!hidePending_) return;  // cancelled meanwhile
    hidePending_ = false;
    setVisible(false);
}

void WindowVisibility::cancelHide()
{
    if (!hidePending_) return;
    hidePending_ = false;
    timer_->stop();
}

void WindowVisibility::setVisible(bool visible)
{
    // Emitting only on a change keeps repeated evaluations of one state silent.
    if (visible == visible_) return;
    visible_ = visible;
    emit visibleChanged(visible);
}

}  // namespace ui
