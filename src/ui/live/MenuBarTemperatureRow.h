#pragma once

#include "ui/live/TemperatureModel.h"

#include <QWidget>

namespace ui {
class TextLabel;
}

namespace ui::live {

// The panel's one-line temperature summary: "温度 … CPU 55°C · 风扇 1200 转". The panel shows it while
// a sensor reading exists and hands it each new reading.
class MenuBarTemperatureRow : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarTemperatureRow(const SensorReading& sensors, QWidget* parent = nullptr);
    void setSensors(const SensorReading& sensors);
    const MenuBarTemperatureRowModel& model() const { return model_; }

private:
    MenuBarTemperatureRowModel model_;
    TextLabel* cpu_;
    TextLabel* fan_;
};

}  // namespace ui::live
