/*
 * Builds the tray drop-down as one vertical stack and keeps it in step with the monitor: the
 * constructor lays out the header, meters, sparkline, speeds, the rows, temperature and
 * busiest-apps boxes and the buttons, then subscribes to every field they show. refresh dispatches
 * each changed field to the section that shows it; the row, temperature and process sections reuse
 * their widgets in place and add or delete only at the end. popupAt fixes the anchor, and from
 * then on every layout request refits the height and position through fitToContent. The buttons
 * route through run to the navigator or to the monitor's dashboard tab and health-check request.
 */
#include "ui/MenuBarPanel.h"

#include "monitor/MacMonitor.h"
#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/cards/ProcessRow.h"
#include "ui/kit/Dot.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/LiveChart.h"
#include "ui/kit/SpeedValue.h"
#include "ui/kit/TextLabel.h"
#include "ui/live/FollowMonitor.h"
#include "ui/live/MenuBarTemperatureRow.h"
#include "ui/panel/PanelWidgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

using Field = MacMonitor::Field;
using namespace ui::panel;

namespace {

// The five fields that feed panelRows; a change in any of them recomputes the whole row list.
constexpr quint64 rowFields = Field::battery | Field::power | Field::accessories | Field::storage | Field::connection;

Sparkline cpuSparkline(const History& history)
{
    // The CPU history samples drawn as a green sparkline.
    return Sparkline{history.samples, color(Palette::green), 1.0, 0, 36, 60, {}};
}

// The refresh methods later take this layout back through box->layout() with a static_cast, so
// each box made with stackOf must keep a QVBoxLayout.
QVBoxLayout* stackOf(QWidget* box)
{
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(MenuBarPanel::spacing);
    return stack;
}

}  // namespace

// Qt::Popup makes the panel close on a click outside it, and WA_DeleteOnClose then deletes it, so
// each showing starts from a new panel.
MenuBarPanel::MenuBarPanel(MacMonitor& monitor, PanelNavigator& navigator, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), monitor_(monitor), navigator_(navigator)
{
    setObjectName(QStringLiteral("menubarPanel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // A fixed dark window colour, which autoFillBackground paints under the children.
    pal.setColor(QPalette::Window, QColor(30, 30, 30));
    setPalette(pal);
    // Only the width is fixed; the height comes from the content in fitToContent.
    setFixedWidth(panelWidth);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    // The header model is kept so refresh can skip updates when the thermal state maps to the same
    // dot and word.
    header_ = headerModel(monitor_.device(), monitor_.thermalState());
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    // Long processor names are cut at their end rather than pushing the thermal word out.
    chip_ = new ElidedLabel(header_.chip, textFont(TextStyle::headline), colors::primaryText, this, Qt::ElideRight);
    version_ = new ElidedLabel(header_.systemVersion, textFont(TextStyle::caption), colors::secondaryText, this, Qt::ElideRight);
    names->addWidget(chip_);
    names->addWidget(version_);
    header->addLayout(names, 1);
    dot_ = new Dot(8, this);
    dot_->setColor(header_.thermalDot);
    header->addWidget(dot_, 0, Qt::AlignVCenter);
    thermalWord_ = new TextLabel(header_.thermalWord, textFont(TextStyle::caption), colors::secondaryText, this);
    header->addWidget(thermalWord_, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    cpu_ = new PanelMeterView(cpuMeter(monitor_.cpu()), this);
    cpu_->setObjectName(QStringLiteral("cpuMeter"));
    stack->addWidget(cpu_);
    sparkline_ = new LiveChartView(cpuSparkline(monitor_.cpuHistory()).chart(), this);
    sparkline_->setObjectName(QStringLiteral("cpuSparkline"));
    stack->addWidget(sparkline_);
    memory_ = new PanelMeterView(memoryMeter(monitor_.memory(), monitor_.pressure()), this);
    memory_->setObjectName(QStringLiteral("memoryMeter"));
    stack->addWidget(memory_);
    // Without a GPU reading the view is still made, from an empty meter, and stays hidden until a
    // reading arrives.
    const std::optional<PanelMeter> gpu = gpuMeter(monitor_.gpu());
    gpu_ = new PanelMeterView(gpu.value_or(PanelMeter{}), this);
    gpu_->setObjectName(QStringLiteral("gpuMeter"));
    gpu_->setVisible(gpu.has_value());
    stack->addWidget(gpu_);

    speeds_ = speedsModel(monitor_.network());
    // The same scale is handed to both speed values so the arrows match.
    constexpr double speedScale = 0.8;
    auto* speedsRow = new QWidget(this);
    speedsRow->setObjectName(QStringLiteral("speeds"));
    auto* speeds = new QHBoxLayout(speedsRow);
    speeds->setContentsMargins(0, 0, 0, 0);
    speeds->setSpacing(16);
    down_ = new SpeedValue(QStringLiteral("arrow.down"), color(Palette::blue), speeds_.down, speedScale, speedsRow);
    up_ = new SpeedValue(QStringLiteral("arrow.up"), color(Palette::orange), speeds_.up, speedScale, speedsRow);
    speeds->addWidget(down_, 0, Qt::AlignVCenter);
    speeds->addWidget(up_, 0, Qt::AlignVCenter);
    speeds->addStretch(1);
    stack->addWidget(speedsRow);

    stack->addWidget(new PanelDivider(this));
    rowsBox_ = new QWidget(this);
    rowsBox_->setObjectName(QStringLiteral("rows"));
    stackOf(rowsBox_);
    stack->addWidget(rowsBox_);
    // Called only after stackOf has given rowsBox_ its layout, which refreshRows depends on.
    refreshRows();
    temperatureBox_ = new QWidget(this);
    temperatureBox_->setObjectName(QStringLiteral("temperature"));
    stackOf(temperatureBox_);
    stack->addWidget(temperatureBox_);
    // With no sensor reading yet, this only hides the temperature box.
    refreshTemperature();
    topBox_ = new QWidget(this);
    topBox_->setObjectName(QStringLiteral("topApps"));
    QVBoxLayout* top = stackOf(topBox_);
    // The divider and caption belong to topBox_, so hiding the box when there are no apps hides
    // them too; process rows are appended after them.
    top->addWidget(new PanelDivider(topBox_));
    top->addWidget(new TextLabel(L("最占 CPU"), textFont(TextStyle::caption, QFont::DemiBold), colors::secondaryText, topBox_));
    stack->addWidget(topBox_);
    refreshTopApps();

    stack->addWidget(new PanelDivider(this));
    buttons_ = new PanelButtons([this](PanelAction action) { run(action); }, this);
    stack->addWidget(buttons_);

    // The mask must cover every field that refresh tests, or that section would never update while
    // the panel is open.
    live::followMonitor(this, monitor_,
                        Field::thermalState | Field::cpu | Field::cpuHistory | Field::memory | Field::pressure | Field::gpu |
                            Field::network | rowFields | Field::sensors | Field::topByCPU,
                        [this](quint64 fields) { refresh(fields); });
}

void MenuBarPanel::refresh(quint64 fields)
{
    // Each branch rebuilds only its own section; the header and the speeds are compared with the
    // held models first to skip redundant updates.
    if (fields & Field::thermalState) {
        const HeaderModel header = headerModel(monitor_.device(), monitor_.thermalState());
        if (header != header_) {
            header_ = header;
            dot_->setColor(header_.thermalDot);
            thermalWord_->setText(header_.thermalWord);
        }
    }
    if (fields & Field::cpu) cpu_->setMeter(cpuMeter(monitor_.cpu()));
    if (fields & Field::cpuHistory) sparkline_->setChart(cpuSparkline(monitor_.cpuHistory()));
    // The memory meter depends on two fields, so either one rebuilds it.
    if (fields & (Field::memory | Field::pressure)) memory_->setMeter(memoryMeter(monitor_.memory(), monitor_.pressure()));
    if (fields & Field::gpu) {
        const std::optional<PanelMeter> gpu = gpuMeter(monitor_.gpu());
        // When the GPU reading goes away the view keeps its last meter and is only hidden.
        if (gpu) gpu_->setMeter(*gpu);
        gpu_->setVisible(gpu.has_value());
    }
    if (fields & Field::network) {
        const SpeedsModel speeds = speedsModel(monitor_.network());
        if (speeds != speeds_) {
            speeds_ = speeds;
            down_->setValue(speeds_.down);
            up_->setValue(speeds_.up);
        }
    }
    if (fields & rowFields) refreshRows();
    if (fields & Field::sensors) refreshTemperature();
    if (fields & Field::topByCPU) refreshTopApps();
}

void MenuBarPanel::refreshRows()
{
    const std::vector<PanelRow> rows = panelRows(monitor_.battery(), monitor_.power(), monitor_.accessories(),
                                                 monitor_.storage(), monitor_.connection());
    // Trimming from the end and updating the rest in place keeps the widgets for rows that stay;
    // with three rows held and four new ones, the first three get setRow and one new view is
    // appended.
    auto* stack = static_cast<QVBoxLayout*>(rowsBox_->layout());
    // Rows change in number only when a reading comes or goes; the rest of the time they update in place.
    while (rows_.size() > rows.size()) {
        // Deleting the widget also takes it out of the layout.
        delete rows_.back();
        rows_.pop_back();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->setRow(rows[i]);
        } else {
            rows_.push_back(new PanelRowView(rows[i], rowsBox_));
            stack->addWidget(rows_.back());
        }
    }
}

void MenuBarPanel::refreshTemperature()
{
    const std::optional<SensorReading>& sensors = monitor_.sensors();
    // The temperature row is created on the first sensor reading and updated afterwards; once made
    // it is kept even if the readings vanish, and only the box is hidden.
    if (sensors && !temperature_) {
        temperature_ = new live::MenuBarTemperatureRow(*sensors, temperatureBox_);
        temperatureBox_->layout()->addWidget(temperature_);
    } else if (sensors) {
        temperature_->setSensors(*sensors);
    }
    temperatureBox_->setVisible(sensors.has_value());
}

void MenuBarPanel::refreshTopApps()
{
    // The same reuse scheme as refreshRows, applied to the busiest processes.
    const std::vector<cards::ProcessRowModel> apps = topApps(monitor_.topByCPU());
    QVBoxLayout* stack = static_cast<QVBoxLayout*>(topBox_->layout());
    while (topRows_.size() > apps.size()) {
        delete topRows_.back();
        topRows_.pop_back();
    }
    for (size_t i = 0; i < apps.size(); ++i) {
        if (i < topRows_.size()) {
            topRows_[i]->setModel(apps[i]);
        } else {
            topRows_.push_back(new cards::ProcessRow(apps[i], topBox_));
            stack->addWidget(topRows_.back());
        }
    }
    // An empty list hides the divider and caption along with the box.
    topBox_->setVisible(!apps.empty());
}

void MenuBarPanel::popupAt(QRect anchor)
{
    anchor_ = anchor;
    // placed_ must be set before fitToContent, which does nothing until the panel has an anchor.
    placed_ = true;
    fitToContent();
    show();
    raise();
    // Activating the window gives it keyboard focus, which Escape in keyPressEvent needs.
    activateWindow();
}

void MenuBarPanel::fitToContent()
{
    if (!placed_) return;
    // Activating the layout first makes sizeHint reflect the rows just added or removed.
    if (layout()) layout()->activate();
    const QSize size(panelWidth, std::max(minimumHeight(), sizeHint().height()));
    // Uses the screen under the anchor's centre, then the primary screen; with no screen at all,
    // the area is just the panel's own size at the origin.
    QScreen* screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    const QRect geometry = panelGeometry(size, anchor_, area);
    // An unchanged geometry is not set again, avoiding a needless move or resize.
    if (geometry != this->geometry()) setGeometry(geometry);
}

void MenuBarPanel::openDashboard()
{
    // The tab is written only when it differs, so a dashboard already on the live tab is left as
    // it is.
    if (monitor_.dashboardTab() != DashboardTab::live) monitor_.setDashboardTab(DashboardTab::live);
    navigator_.openWindow(QStringLiteral("dashboard"));
}

void MenuBarPanel::openHistory()
{
    if (monitor_.dashboardTab() != DashboardTab::history) monitor_.setDashboardTab(DashboardTab::history);
    navigator_.openWindow(QStringLiteral("dashboard"));
}

void MenuBarPanel::openHealthCheck()
{
    // The dashboard opens on the live tab first, then the health-check request is raised if not
    // already set.
    openDashboard();
    if (!monitor_.showingHealthCheck()) monitor_.setShowingHealthCheck(true);
}

void MenuBarPanel::run(PanelAction action)
{
    switch (action) {
    case PanelAction::openDashboard: openDashboard(); break;
    case PanelAction::openHistory: openHistory(); break;
    case PanelAction::openHealthCheck: openHealthCheck(); break;
    case PanelAction::alertSettings: navigator_.openAlertSettings(); break;
    case PanelAction::quit: navigator_.quit(); break;
    }
}

void MenuBarPanel::mousePressEvent(QMouseEvent* event)
{
    // A click on the item the panel came from closes it; it must not reach the item and open it again.
    const QPoint at = event->globalPosition().toPoint();
    // Only a press outside the panel that lands inside the anchor skips the replay; presses
    // elsewhere outside the panel still reach what lies beneath.
    if (!rect().contains(event->position().toPoint()) && anchor_.contains(at)) setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);
}

void MenuBarPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarPanel::paintEvent(QPaintEvent*)
{
    // A faint edge keeps the dark panel apart from dark windows behind it.
    QPainter p(this);
    // A one-pixel white line at 12% opacity; shrinking the rect by one pixel keeps the right and
    // bottom edges inside the widget.
    p.setPen(colors::white(0.12));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool MenuBarPanel::event(QEvent* event)
{
    // The base handler runs first so the layout has done its work before the panel is measured
    // again.
    const bool done = QWidget::event(event);
    // Rows come and go with their readings; the panel follows its content's height.
    if (event->type() == QEvent::LayoutRequest) fitToContent();
    return done;
}

}  // namespace ui
