#pragma once

#include "history/AlertEventSummaryModel.h"

#include <QWidget>

namespace ui {

// The card of one fired alert: what it was, when, the extreme against the threshold, how long it
// had been seen, and the readings sampled when it fired.
class AlertEventSummaryView : public QWidget {
    Q_OBJECT
public:
    explicit AlertEventSummaryView(const MacAlertEvent& event, QWidget* parent = nullptr);
    const history::AlertEventSummaryModel& model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    history::AlertEventSummaryModel model_;
};

}  // namespace ui
