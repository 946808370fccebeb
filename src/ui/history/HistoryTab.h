#pragma once

#include "history/HistoryTabModel.h"
#include "ui/history/DialogPresenter.h"

#include <QWidget>
#include <memory>

class HistoryEventBinding;
class HistoryStore;
namespace platform {
class Clock;
}

namespace ui {

class SegmentedControl;

// The dashboard's history tab: trend charts of the last hour, day or week, the alert events, and
// one event focused with its card and the twenty minutes around it. Built anew each time the tab
// is shown; redraws when the store's records, events or save flag, or the focused id change.
class HistoryTab : public QWidget {
    Q_OBJECT
public:
    HistoryTab(HistoryStore& store, HistoryEventBinding& eventID, const platform::Clock& clock,
               std::shared_ptr<DialogPresenter> dialogs = std::make_shared<MessageBoxPresenter>(),
               QWidget* parent = nullptr);

    HistoryRange range() const { return range_; }
    void setRange(HistoryRange range);
    HistoryChartSelection& selection() const { return *selection_; }
    const HistoryTabModel& model() const { return model_; }
    bool confirmingClear() const { return confirmingClear_; }
    bool confirmingClearEvents() const { return confirmingClearEvents_; }
    bool clearFailed() const { return clearFailed_; }

    // The actions of the tab's buttons and menus. Leaving the focused event keeps its own name; the
    // widget's pointer-leave handler stays visible beside it.
    using QWidget::leaveEvent;
    void selectEvent(const QUuid& id);
    void leaveEvent();
    void resetSelection();
    void clearHistory();
    void clearEvents();
    void askClearHistory();
    void askClearEvents();

private:
    void rebuild();
    QWidget* makeSection(HistoryTabModel::Section section, QWidget* parent);
    QWidget* makeFocusedSection(QWidget* parent);
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeEventList(QWidget* parent);
    QWidget* makeEmptyState(QWidget* parent);
    void showClearFailed();

    HistoryStore& store_;
    HistoryEventBinding& eventID_;
    const platform::Clock& clock_;
    std::shared_ptr<DialogPresenter> dialogs_;
    HistoryChartSelection* selection_;
    HistoryRange range_ = HistoryRange::day;
    bool confirmingClear_ = false;
    bool clearFailed_ = false;
    bool confirmingClearEvents_ = false;
    HistoryTabModel model_;
    QWidget* content_ = nullptr;
};

}  // namespace ui
