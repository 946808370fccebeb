#include "ui/linux/MenuBarHost.h"

#include "ui/linux/StatusNotifierItem.h"
#include "ui/StatusStrip.h"
#include "ui/Symbols.h"

namespace ui {

MenuBarHost::MenuBarHost(QDBusConnection bus, std::function<void(QRect)> openPanel, QObject* parent)
    : QObject(parent), openPanel_(std::move(openPanel))
{
    strip_ = new StatusStrip();
    strip_->onClick = [this](QPoint) {
        if (strip_ && openPanel_) openPanel_(QRect(strip_->mapToGlobal(QPoint(0, 0)), strip_->size()));
    };
    item_ = new StatusNotifierItem(bus, this);
    item_->onActivate = [this](QPoint at) {
        if (openPanel_) openPanel_(QRect(at, QSize(0, 0)));
    };
    item_->setIcon(symbolPixmap(QStringLiteral("cpu"), 22, Qt::white).toImage());
    connect(item_, &StatusNotifierItem::hostedChanged, this, &MenuBarHost::placeStrip);
    connect(item_, &StatusNotifierItem::hostDrawsLabelChanged, this, &MenuBarHost::placeStrip);
    placeStrip();
}

MenuBarHost::~MenuBarHost() { delete strip_; }

void MenuBarHost::setLabel(const std::vector<LabelRun>& runs, const std::vector<LabelRun>& guide)
{
    item_->setLabel(menuBarLabelPlainText(runs), menuBarLabelPlainText(guide));
    if (strip_) strip_->setRuns(runs, guide);
}

void MenuBarHost::setPanelShown(bool shown) { item_->setPanelShown(shown); }

void MenuBarHost::placeStrip()
{
    if (!strip_) return;
    // The strip shows the readout wherever the item's host does not draw it.
    if (item_->isHosted() && item_->hostDrawsLabel()) {
        strip_->hide();
    } else {
        strip_->placeAtTopRight();
        strip_->show();
    }
}

}  // namespace ui
