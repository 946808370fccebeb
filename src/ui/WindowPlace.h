#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {
class Settings;
}

namespace ui {

// The part of a work area that a panel's reserved band leaves: the band runs from the screen's top
// down to `band`'s bottom edge over `band`'s columns (an empty band takes nothing).
QRect areaBelowBand(const QRect& area, const QRect& band);

// Where a window asked to open with its client area at `wanted` goes so that its whole frame (`frame`
// around the client area, title bar included) lies in the work area `area`: moved in, and shrunk to
// fit but never below `minimum`. Where even the minimum does not fit, the frame starts at the area's
// left or top edge, so the title bar stays in reach.
QRect placedInArea(const QRect& wanted, const QRect& area, const QMargins& frame, const QSize& minimum);

// A window of `size` in the middle of `area`, placed as above.
QRect centredInArea(const QSize& size, const QRect& area, const QMargins& frame, const QSize& minimum);

// The minimum of a window whose content scrolls: its height gives way to a work area too short for it,
// so that the whole frame fits.
QSize minimumInArea(const QSize& minimum, const QRect& area, const QMargins& frame);

// Where a window last left at `saved` opens again, given the work areas of the present screens (the
// primary first): on the screen it was on, placed as above; centred on the primary screen where its
// screen is gone. None for a saved value that is no rectangle.
std::optional<QRect> restoredWindowGeometry(const QRect& saved, const QList<QRect>& screens, const QSize& minimum,
                                            const QMargins& frame = {});

// Keeps a top-level window, frame and title bar included, in the work area each time it is shown (a
// child of the window). Before the first map the frame is the one the window manager drew last around
// one of our windows, or an estimate; once the window is mapped and its own frame is known, the place
// is corrected. A window maximised or full screen at that map is left as it is: the corrected place is the
// one it goes back to, fitted to the frame the window has when normal, and taken when the window manager
// gives back the place of the map.
class WorkAreaKeeper : public QObject {
    Q_OBJECT
public:
    // `yields`: the window's content scrolls, so its minimum height (the one it has now) gives way to
    // a work area too short for it.
    enum class MinimumHeight { kept, yields };

    explicit WorkAreaKeeper(QWidget* window, MinimumHeight minimumHeight = MinimumHeight::kept);

    // Puts the window where it was asked to open, or at the nearest place that keeps it in reach;
    // with no such place (an empty rectangle), at the size it had when the keeper was made, in the
    // middle of the primary screen.
    void placeAt(const QRect& wanted);

signals:
    // The window, maximised or full screen at its map, goes back to `place`.
    void returnPlaceFitted(const QRect& place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `known`: the window's frame when it has just been read; else it is looked up.
    std::optional<QRect> fitted(std::optional<QMargins> known);
    void place(std::optional<QMargins> known = std::nullopt);
    void placeAgain(std::optional<QMargins> known = std::nullopt);
    // `normalFrame`: `frame` is the one the window has when neither maximised nor full screen; else
    // the place is fitted again when the window manager gives back the place of the map.
    void fitReturnPlace(const QMargins& frame, bool normalFrame);
    void takeBack();

    QPointer<QWidget> window_;
    QRect wanted_;  // where the window was asked to open
    QRect placed_;  // where it was put for that, or where it goes back to from maximised
    std::optional<QRect> givenBackAt_;  // the place of its map, where it is not to stay once given back
    bool refitWhenGivenBack_ = false;  // placed_ was fitted to the frame of the enlarged window
    QSize defaultSize_;
    std::optional<int> askedMinimumHeight_;  // with MinimumHeight::yields
    bool awaitingMap_ = false;
    bool asked_ = false;  // put where it was asked to open and not mapped since
};

// Keeps a window's size and place in the settings between runs: restores them when made, saves them
// whenever the window is hidden or closed, and on save(). A window maximised then keeps the place it
// returns to under `key` and opens maximised over it again (`key` + ".maximized"), at a start as when
// it is shown again; one full screen keeps that place too, and is full screen again when shown again in
// the same run.
class WindowPlace : public QObject {
    Q_OBJECT
public:
    WindowPlace(QWidget* window, platform::Settings& settings, const QString& key);

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enlarged() const;
    void restore(const QRect& place, Qt::WindowStates enlarged);

    QPointer<QWidget> window_;
    platform::Settings& settings_;
    QString key_;
    QString maximisedKey_;
    WorkAreaKeeper* keeper_;  // a child of the window too
    QRect normal_;  // the last place it had while neither maximised nor full screen
};

}  // namespace ui
