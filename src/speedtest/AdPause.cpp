/*
 * Tracks the set of busy view identifiers. Each modifier puts its own identifier into the shared
 * registry when shown or when its busy flag changes, and removes it when hidden.
 */
#include "speedtest/AdPause.h"

namespace speedtest {

AdPause& AdPause::shared()
{
    // The registry is allocated once and never destroyed, so it stays reachable at any point of
    // shutdown.
    static AdPause* registry = new AdPause;
    return *registry;
}

void AdPause::setActive(bool active, const QUuid& id)
{
    if (active)
        reasons_.insert(id);
    else
        reasons_.remove(id);
    emit reasonsChanged();
}

void AdPause::remove(const QUuid& id)
{
    reasons_.remove(id);
    emit reasonsChanged();
}

void AdPauseModifier::shown(bool active)
{
    visible_ = true;
    active_ = active;
    registry_.setActive(active, id_);
}

void AdPauseModifier::activeChanged(bool active)
{
    // Changes before the view is shown, and repeats of the current flag, are ignored.
    if (!visible_ || active == active_) return;
    active_ = active;
    registry_.setActive(active, id_);
}

void AdPauseModifier::hidden()
{
    // active_ is left as it was; the next shown call supplies a fresh flag.
    visible_ = false;
    registry_.remove(id_);
}

}  // namespace speedtest
