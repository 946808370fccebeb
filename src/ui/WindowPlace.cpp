#include "ui/WindowPlace.h"

#include "platform/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

// Enough of the window on a screen to grab its title bar and bring it back.
const int kGrip = 48;

QRect fitInto(QRect rect, const QRect& area, const QSize& minimum)
{
    rect.setWidth(std::max(std::min(rect.width(), area.width()), minimum.width()));
    rect.setHeight(std::max(std::min(rect.height(), area.height()), minimum.height()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() + 1 - rect.width())));
    rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() + 1 - rect.height())));
    return rect;
}

}  // namespace

std::optional<QRect> restoredWindowGeometry(const QRect& saved, const QList<QRect>& screens, const QSize& minimum)
{
    if (!saved.isValid() || saved.width() < 1 || saved.height() < 1 || screens.isEmpty()) return std::nullopt;
    const QRect* home = nullptr;
    int best = 0;
    for (const QRect& area : screens) {
        const QRect shared = area.intersected(saved);
        const int overlap = shared.isEmpty() ? 0 : shared.width() * shared.height();
        if (overlap > best && shared.width() >= kGrip && shared.height() >= kGrip) {
            best = overlap;
            home = &area;
        }
    }
    if (home) return fitInto(saved, *home, minimum);
    QRect centred = fitInto(saved, screens.first(), minimum);
    centred.moveCenter(screens.first().center());
    return fitInto(centred, screens.first(), minimum);
}

WindowPlace::WindowPlace(QWidget* window, platform::Settings& settings, const QString& key)
    : QObject(window), window_(window), settings_(settings), key_(key)
{
    restore();
    window->installEventFilter(this);
}

void WindowPlace::restore()
{
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
    if (const auto place = restoredWindowGeometry(settings_.value(key_).toRect(), screens, window_->minimumSize()))
        window_->setGeometry(*place);
}

void WindowPlace::save()
{
    if (!window_) return;
    // A maximised or full-screen window keeps the place it returns to.
    const QRect place = window_->normalGeometry();
    // Closing sends both a close and a hide, and quitting saves once more: each write syncs the file.
    if (settings_.contains(key_) && settings_.value(key_).toRect() == place) return;
    settings_.setValue(key_, place);
}

bool WindowPlace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) save();
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
