#pragma once

#include "ui/MenuBarItem.h"
#include "ui/StatusStrip.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

namespace ui {

class StatusNotifierItem;

// Shows the label where the desktop can show it: as our status-notifier item when a tray host is on
// the session bus, else as the small strip window. Either one opens the panel.
class MenuBarHost : public QObject {
    Q_OBJECT
public:
    // `openPanel` gets what the panel drops from: the strip's rectangle, or the point the tray host
    // names as an empty rectangle.
    MenuBarHost(QDBusConnection bus, std::function<void(QRect)> openPanel, QObject* parent = nullptr);
    ~MenuBarHost() override;

    // The label line and the same line at its widest (see menuBarLabelGuideRuns).
    void setLabel(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide = {});

    // Tells the tray item whether the panel is open (see StatusNotifierItem::setPanelShown).
    void setPanelShown(bool shown);

    StatusNotifierItem* item() const { return item_; }
    StatusStrip* strip() const { return strip_; }

private:
    void placeStrip();

    std::function<void(QRect)> openPanel_;
    StatusNotifierItem* item_ = nullptr;
    QPointer<StatusStrip> strip_;
};

}  // namespace ui
