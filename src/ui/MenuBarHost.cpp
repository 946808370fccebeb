#include "ui/MenuBarHost.h"

#include "ui/StatusNotifierItem.h"
#include "ui/StatusStrip.h"
#include "ui/Symbols.h"

namespace ui {

MenuBarHost::MenuBarHost(QDBusConnection bus, std::function<void(QPoint)> openPanel, QObject* parent)
    : QObject(parent), openPanel_(std::move(openPanel))
{
    strip_ = new StatusStrip();
    strip_->onClick = openPanel_;
    item_ = new StatusNotifierItem(bus, this);
    item_->onActivate = openPanel_;
    item_->setIcon(symbolPixmap(QStringLiteral("cpu"), 22, Qt::white).toImage());
    connect(item_, &StatusNotifierItem::hostedChanged, this, &MenuBarHost::hostChanged);
    hostChanged(item_->isHosted());
}

MenuBarHost::~MenuBarHost() { delete strip_; }

void MenuBarHost::setLabel(const std::vector<LabelRun>& runs)
{
    item_->setLabel(menuBarLabelPlainText(runs));
    if (strip_) strip_->setRuns(runs);
}

void MenuBarHost::hostChanged(bool hosted)
{
    if (!strip_) return;
    if (hosted) {
        strip_->hide();
    } else {
        strip_->placeAtTopRight();
        strip_->show();
    }
}

}  // namespace ui
