#pragma once

#include "ui/panel/PanelModel.h"

#include <QRect>
#include <QWidget>
#include <vector>

class MacMonitor;

namespace ui {

class ElidedLabel;
class LiveChartView;
class SpeedValue;
class TextLabel;
namespace cards {
class ProcessRow;
}
namespace live {
class MenuBarTemperatureRow;
}
namespace panel {
class PanelButtons;
class PanelDivider;
class PanelMeterView;
class PanelRowView;
}  // namespace panel

// Where the panel's buttons lead: the application's windows and its end. Tests record.
class PanelNavigator {
public:
    virtual ~PanelNavigator() = default;
    // Opens (or brings forward) a window by its identifier ("dashboard") and activates the application.
    virtual void openWindow(const QString& id) = 0;
    // Opens the settings window at its alerts.
    virtual void openAlertSettings() = 0;
    virtual void quit() = 0;
};

// What drops down from the tray item: the machine at a glance (chip, thermal state, CPU, memory and
// GPU meters, speeds, battery, power, accessories, storage, connection, temperatures, the busiest
// applications) over a row of buttons. A pure view of the monitor: it follows its change signal,
// keeps nothing between showings (it is deleted when it closes) and writes only the dashboard tab
// and the health-check request.
class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    static constexpr int padding = 14;
    static constexpr int spacing = 12;

    MenuBarPanel(MacMonitor& monitor, PanelNavigator& navigator, QWidget* parent = nullptr);

    // Shows the panel next to `anchor` (the item it drops from, or a point as an empty rectangle),
    // inside the available area of the anchor's screen.
    void popupAt(QRect anchor);

    // The buttons' actions.
    void openDashboard();
    void openHistory();
    void openHealthCheck();
    void run(panel::PanelAction action);

    panel::PanelButtons* buttons() const { return buttons_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh(quint64 fields);
    void refreshRows();
    void refreshTemperature();
    void refreshTopApps();
    void fitToContent();

    MacMonitor& monitor_;
    PanelNavigator& navigator_;
    QRect anchor_;
    bool placed_ = false;

    panel::HeaderModel header_;
    ElidedLabel* chip_;
    ElidedLabel* version_;
    class Dot* dot_;
    TextLabel* thermalWord_;
    panel::PanelMeterView* cpu_;
    LiveChartView* sparkline_;
    panel::PanelMeterView* memory_;
    panel::PanelMeterView* gpu_;
    panel::SpeedsModel speeds_;
    SpeedValue* down_;
    SpeedValue* up_;
    QWidget* rowsBox_;
    std::vector<panel::PanelRowView*> rows_;
    QWidget* temperatureBox_;
    live::MenuBarTemperatureRow* temperature_ = nullptr;
    QWidget* topBox_;
    std::vector<cards::ProcessRow*> topRows_;
    panel::PanelButtons* buttons_;
};

}  // namespace ui
