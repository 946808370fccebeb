/*
 * Declares the speed-test page widget, which holds a reference to the model, its options and its
 * own state. The options supply the endpoints, the history store and a region function; defaults
 * use the built-in endpoints, the shared history and the system region. The page keeps the stopped
 * flag, the baseline under comparison and any open confirmation itself, alongside pointers to the
 * widgets it updates on every refresh.
 */
#pragma once

#include "speedtest/AdPause.h"
#include "speedtest/SpeedTest.h"
#include "ui/speedtest/SpeedTestTexts.h"

#include "ui/kit/Confirmation.h"
#include <QPointer>
#include <QWidget>
#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace ui {
class ScrollPage;
class TextLabel;
}

namespace ui::speedtab {

class ResultTile;
class SpeedGauge;
class SpeedTestHistoryPanel;
class BaselineBlock;

// The speed-test tab's page. The model outlives it; the page's own state (stopped flag, baseline,
// confirmation) starts empty with every page the dashboard builds.
class SpeedTestView : public QWidget {
    Q_OBJECT
public:
    // Filled with defaults; a caller replaces only what it wants to change.
    struct Options {
        speedtest::SpeedTestEndpoints endpoints = speedtest::SpeedTestEndpoints::builtIn();
        speedtest::SpeedTestHistory* history = nullptr;  // the shared one when empty
        // Called on every resolvedRoute, so a region change shows on the next refresh.
        std::function<std::optional<QString>()> region = [] { return speedtest::currentRegion(); };
    };

    SpeedTestView(speedtest::SpeedTest& test, bool isExpensive, Options options, QWidget* parent = nullptr);
    ~SpeedTestView() override;

    // Only read when the button is next clicked; nothing is refreshed here.
    void setExpensive(bool expensive) { isExpensive_ = expensive; }

    void startOrStop();
    void startOnMeteredNetwork();
    void syncRoute();
    void retest(const SpeedTestRecord& record);
    void exitComparison();

    NetworkTestRoute resolvedRoute() const;
    bool mainlandNode() const { return options_.endpoints.hasMainlandNode(); }
    bool wasCancelled() const { return wasCancelled_; }
    const std::optional<SpeedTestRecord>& baseline() const { return baseline_; }
    ConfirmationDialog* confirmation() const { return confirmation_; }
    speedtest::SpeedTest& test() const { return test_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildRouteBlock();
    QWidget* buildMainPanel();
    QWidget* buildProbePanel();
    void routePreferenceChanged();
    void modelChanged(quint64 fields);
    void refresh(bool animate);
    void refreshProbes();

    // One probe row as shown: which target it stands for and its value widget (a label or a spinner).
    struct ProbeRow {
        QString id, name, host;
        QWidget* row = nullptr;
        QWidget* value = nullptr;
        // The value last applied to the row, or empty before the first one; showProbeValue
        // compares with it to skip unchanged values.
        std::optional<ProbeValue> shown;
    };
    void showProbeValue(ProbeRow& row, const ProbeValue& value);

    speedtest::SpeedTest& test_;
    Options options_;
    bool isExpensive_;
    // True after the user stopped a run, until the next run starts or a route change clears the
    // results; phaseText uses it.
    bool wasCancelled_ = false;
    // Running state at the last model notice, so modelChanged acts only when a run starts or ends.
    bool wasRunning_ = false;
    bool buttonInBlock_ = false;
    std::optional<SpeedTestRecord> baseline_;
    // The resolved route when preferences were last checked, so only a real route change triggers
    // syncRoute.
    std::optional<NetworkTestRoute> lastResolved_;
    speedtest::AdPauseModifier adPause_;

    ScrollPage* scroll_ = nullptr;
    QComboBox* picker_ = nullptr;
    TextLabel* serverCaption_ = nullptr;
    SpeedGauge* gauge_ = nullptr;
    ResultTile* downloadTile_ = nullptr;
    ResultTile* uploadTile_ = nullptr;
    TextLabel* failure_ = nullptr;
    QWidget* partial_ = nullptr;
    TextLabel* dataUsed_ = nullptr;
    QPushButton* startStop_ = nullptr;
    QColor startStopTint_;
    QVBoxLayout* mainLayout_ = nullptr;
    QVBoxLayout* probeRows_ = nullptr;
    std::vector<ProbeRow> probeRowList_;
    QVBoxLayout* column_ = nullptr;
    SpeedTestHistoryPanel* history_ = nullptr;
    BaselineBlock* baselineBlock_ = nullptr;
    // Becomes null once the dialog is destroyed, so a non-null value means a confirmation is still
    // open.
    QPointer<ConfirmationDialog> confirmation_;
};

}  // namespace ui::speedtab
