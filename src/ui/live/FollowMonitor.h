#pragma once

#include <QObject>
#include <functional>

class MacMonitor;

namespace ui::live {

// Calls `refresh` with the fields of `mask` that changed, once per pass of the event loop: the
// monitor's tick announces each reading apart, and a card redraws once for all of them.
void followMonitor(QObject* view, MacMonitor& monitor, quint64 mask, std::function<void(quint64 fields)> refresh);

}  // namespace ui::live
