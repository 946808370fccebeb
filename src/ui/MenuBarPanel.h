#pragma once

#include <QWidget>
#include <functional>

namespace ui {

// The drop-down panel of the tray item. It pops up under the pointer and closes when it loses focus.
class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openDashboard;
        std::function<void()> quit;
    };
    explicit MenuBarPanel(Actions actions, QWidget* parent = nullptr);

    // Shows the panel with its top edge at `anchor`, kept on the screen.
    void popupAt(QPoint anchor);

private:
    Actions actions_;
};

}  // namespace ui
