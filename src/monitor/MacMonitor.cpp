#include "monitor/MacMonitor.h"

#include "monitor/HealthReadings.h"
#include "platform/Text.h"

#include <QPointer>

MacMonitor::MacMonitor(MonitorEnvironment environment, QObject* parent)
    : QObject(parent),
      clock_(environment.clock ? environment.clock : &platform::Clock::system()),
      readers_(std::move(environment.readers)),
      consumers_(std::move(environment.consumers)),
      utility_(environment.utility ? std::move(environment.utility) : std::make_shared<UtilityPool>()),
      inbox_(std::make_shared<ResultInbox>(this))
{
    pressure_ = readers_.pressure ? readers_.pressure() : MacPressureReading{};
    gpuInfo_ = readers_.gpuInfo ? readers_.gpuInfo() : GPUInfo{};
    connection_ = L("检测中");
    diskInfo_ = readers_.diskInfo ? readers_.diskInfo() : MacDiskInfo{};
    thermalState_ = readers_.thermalState ? readers_.thermalState() : 0;
    isLowPowerMode_ = readers_.lowPowerMode ? readers_.lowPowerMode() : false;
    device_ = readers_.device ? readers_.device() : MacDeviceInfo{};
    if (consumers_.makeAlerts) alerts_ = consumers_.makeAlerts(*clock_);
    if (consumers_.makeHistory) history_ = consumers_.makeHistory(*clock_);

    std::shared_ptr<Executor> worker = environment.worker;
    if (!worker) worker = std::make_shared<SerialWorker>(QStringLiteral("kestrova.direct"));
    directSampler_ = std::make_unique<MacDirectSampler>(std::move(worker), std::move(readers_.direct));
    pathMonitor_ = std::move(environment.pathMonitor);

    loopTimer_.setSingleShot(true);
    loopTimer_.setTimerType(Qt::PreciseTimer);
    connect(&loopTimer_, &QTimer::timeout, this, &MacMonitor::samplingLoop);
}

MacMonitor::~MacMonitor()
{
    inbox_->close();
    loopTimer_.stop();
    pathMonitor_.reset();
    const QDeadlineTimer deadline(600);
    directSampler_->shutdown(deadline);
    utility_->shutdown(deadline);
}

void MacMonitor::setShowingHealthCheck(bool value)
{
    updateIfChanged(showingHealthCheck_, value, Field::showingHealthCheck);
}

void MacMonitor::setDashboardTab(DashboardTab value)
{
    updateIfChanged(dashboardTab_, value, Field::dashboardTab);
}

void MacMonitor::setHistoryEventID(std::optional<QUuid> value)
{
    updateIfChanged(historyEventID_, std::move(value), Field::historyEventID);
}

void MacMonitor::start()
{
    if (started_) return;
    updateIfChanged(started_, true, Field::started);

    QPointer<MacMonitor> self(this);
    if (alerts_) {
        alerts_->onOpen = [self](const std::optional<QUuid>& id) {
            if (self) self->handleAlertOpen(id);
        };
        alerts_->onEvent = [self](const MacAlertEvent& event) {
            if (self) self->handleAlertEvent(event);
        };
    }

    // The inventory is read once, away from the UI thread, and stored whole.
    utility_->post([reader = readers_.components, inbox = inbox_, this] {
        MacComponentInfo info = readingOf(reader);
        inbox->post([this, info = std::move(info)] { write(components_, info, Field::components); });
    });

    if (pathMonitor_)
        pathMonitor_->start([inbox = inbox_, this](const platform::NetworkPath& path) {
            inbox->post([this, path] { handlePath(path); });
        });

    loopTimer_.start(0);
}

void MacMonitor::handleAlertOpen(std::optional<QUuid> id)
{
    if (id) {
        setHistoryEventID(id);
        if (dashboardTab_ != DashboardTab::history) setDashboardTab(DashboardTab::history);
    }
    updateIfChanged(openDashboardRequest_, openDashboardRequest_ + 1, Field::openDashboardRequest);
}

void MacMonitor::handlePath(const platform::NetworkPath& path)
{
    const bool metered = path.isExpensive || path.isConstrained;
    updateIfChanged(isMeteredNetwork_, metered, Field::isMeteredNetwork);

    QString text;
    if (!path.satisfied)
        text = L("未连接");
    else if (path.usesWired)
        text = L("有线网络");
    else if (path.usesWifi)
        text = L("Wi‑Fi");
    else if (path.usesCellular)
        text = L("蜂窝（共享网络）");
    else
        text = L("其他 / VPN");
    updateIfChanged(connection_, text, Field::connection);
}

HealthInput MacMonitor::makeHealthInput() const
{
    return ::makeHealthInput(HealthReadings{device_, cpuHistory_, memory_, pressure_, storage_, thermalState_, battery_,
                                            sensors_, diskHealth_});
}

HealthReport MacMonitor::makeHealthReport() const
{
    return HealthReport::build(makeHealthInput(), clock_->now());
}

void MacMonitor::handleAlertEvent(const MacAlertEvent& event)
{
    if (history_) history_->recordEvent(event);
}

void MacMonitor::evaluateAlerts(std::optional<double> cpuTotal)
{
    if (consumers_.evaluateAlerts) {
        consumers_.evaluateAlerts(*this, cpuTotal);
        return;
    }
    if (alerts_)
        alerts_->evaluateReadings({cpuTotal, memory_, pressure_, storage_, thermalState_, sensors_, sensorSampleTime_,
                                   topByCPU_, topByMemory_, processSampleTime_});
}

void MacMonitor::recordHistory()
{
    if (consumers_.recordHistory) {
        consumers_.recordHistory(*this);
        return;
    }
    if (history_)
        history_->recordReadings({cpu_, memory_, pressure_, gpu_, network_, diskIO_, power_, battery_, storage_,
                                  thermalState_, sensors_, topByCPU_});
}
