/*
 * Merges the monitor's change signals into at most one queued refresh per event-loop pass, passing
 * it the union of the masked fields.
 */
#include "ui/live/FollowMonitor.h"

#include "monitor/MacMonitor.h"

#include <memory>

namespace ui::live {

void followMonitor(QObject* view, MacMonitor& monitor, quint64 mask, std::function<void(quint64)> refresh)
{
    auto pending = std::make_shared<quint64>(0);
    QObject::connect(&monitor, &MacMonitor::changed, view, [view, mask, pending, refresh = std::move(refresh)](quint64 fields) {
        if (!(fields & mask)) return;
        // Non-zero means a call is already queued, so the new fields only widen that call's mask.
        const bool scheduled = *pending != 0;
        *pending |= fields & mask;
        if (scheduled) return;
        QMetaObject::invokeMethod(
            view,
            [pending, refresh] {
                // Reset before calling refresh, so a change signalled during refresh queues a
                // fresh call.
                const quint64 f = *pending;
                *pending = 0;
                refresh(f);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ui::live
