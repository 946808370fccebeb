#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace ui {

// What can be told about a watched window.
struct WindowState {
    bool shown = true;       // open and not hidden
    bool minimized = false;
    bool partlyVisible = true;  // some part of it can be seen on screen

    bool operator==(const WindowState&) const = default;
};

// The delayed hide of a covered window; a fake in tests.
class HideTimer {
public:
    virtual ~HideTimer() = default;
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

class QtHideTimer final : public HideTimer {
public:
    QtHideTimer();
    void start(int milliseconds, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// Whether the dashboard's window can be seen, so the dashboard draws nothing while it can't. A window
// that closes, hides or is minimised stops counting at once; one that is only covered keeps counting
// for 30 s; any part of it coming into view counts again at once.
//
// On Linux the window's own state (shown, minimised) is reliable. Whether it is covered is not: X11
// tells a client nothing about a window that other windows cover (Qt reports such a window as still
// exposed), so under X11 the covered path runs only when the state source says so, as tests do.
class WindowVisibility final : public QObject {
    Q_OBJECT
public:
    static constexpr int hideDelayMs = 30'000;
    using StateSource = std::function<WindowState(QWidget* window)>;

    // `source` reads the window's state; by default from the widget and its platform window.
    explicit WindowVisibility(StateSource source = {}, std::unique_ptr<HideTimer> timer = std::make_unique<QtHideTimer>(),
                              QObject* parent = nullptr);
    ~WindowVisibility() override;

    bool isVisible() const { return visible_; }
    // Starts watching `window` (held weakly); the same window again changes nothing.
    void attach(QWidget* window);
    // Looks at the watched window again; `closing` when it is about to close.
    void update(bool closing);
    // The delayed hide's end.
    void hideAfterDelay();
    bool hidePending() const { return hidePending_; }

    static WindowState stateOf(QWidget* window);

signals:
    void visibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void evaluate(bool closing, bool showing);
    void setVisible(bool visible);
    void cancelHide();

    StateSource source_;
    std::unique_ptr<HideTimer> timer_;
    QPointer<QWidget> window_;
    QPointer<QObject> platformWindow_;
    bool visible_ = true;
    bool hidePending_ = false;
};

}  // namespace ui
