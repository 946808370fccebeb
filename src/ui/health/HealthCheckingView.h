#pragma once

#include <QStringList>
#include <QWidget>

namespace ui {

class HealthCheckingRing;
class HealthStepList;

// The page while a check runs: the green progress ring with the stethoscope over the list of steps.
class HealthCheckingView : public QWidget {
    Q_OBJECT
public:
    HealthCheckingView(const QStringList& steps, QWidget* parent = nullptr);

    // Moves the ring to index / number of steps (in 0.25 s unless motion is reduced) and the marks.
    void setCheckingIndex(int index);
    int checkingIndex() const { return index_; }
    double ringFraction() const;

private:
    QStringList steps_;
    int index_ = 0;
    HealthCheckingRing* ring_;
    HealthStepList* list_;
};

}  // namespace ui
