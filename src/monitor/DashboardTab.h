#pragma once

// The pages of the dashboard window, in declaration order.
enum class DashboardTab { live, history, speedTest, batteryLog, listening, cabledInspection };
