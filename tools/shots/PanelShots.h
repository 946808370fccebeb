#pragma once

#include <QString>

// The tray panel: panel-full.png, panel-fresh.png, panel-nogpu.png and panel-icons.png.
bool savePanelShots(const QString& out);
