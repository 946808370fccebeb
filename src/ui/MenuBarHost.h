#pragma once

#include "ui/MenuBarItem.h"
#include "ui/StatusStrip.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <functional>

namespace ui {

class StatusNotifierItem;

// Shows the label where the desktop can show it: as our status-notifier item when a tray host is on
// the session bus, else as the small strip window. Either one opens the panel.
class MenuBarHost : public QObject {
    Q_OBJECT
public:
    MenuBarHost(QDBusConnection bus, std::function<void(QPoint)> openPanel, QObject* parent = nullptr);
    ~MenuBarHost() override;

    void setLabel(const std::vector<LabelRun>& runs);

    StatusNotifierItem* item() const { return item_; }
    StatusStrip* strip() const { return strip_; }

private:
    void hostChanged(bool hosted);

    std::function<void(QPoint)> openPanel_;
    StatusNotifierItem* item_ = nullptr;
    QPointer<StatusStrip> strip_;
};

}  // namespace ui
