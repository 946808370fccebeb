#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {
class Settings;
}

namespace ui {

// Where a window last left at `saved` opens again, given the free areas of the present screens (the
// primary first): in place where it fits on a screen, moved and shrunk into it where it sticks out
// (never below `minimum`), centred on the primary screen where its screen is gone. None for a
// saved value that is no rectangle.
std::optional<QRect> restoredWindowGeometry(const QRect& saved, const QList<QRect>& screens, const QSize& minimum);

// Keeps a window's size and place in the settings between runs: restores them when made, saves them
// whenever the window is hidden or closed, and on save().
class WindowPlace : public QObject {
    Q_OBJECT
public:
    WindowPlace(QWidget* window, platform::Settings& settings, const QString& key);

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();

    QPointer<QWidget> window_;
    platform::Settings& settings_;
    QString key_;
};

}  // namespace ui
