#pragma once

#include "history/HistoryChartContext.h"

#include <QWidget>

class QPushButton;

namespace ui {

class SymbolImage;
class TextLabel;

// The line above the charts: the moment being read and the app that used the most CPU then, with
// "取消固定" while a moment is pinned. Follows the shared selection.
class HistoryReadingSummaryView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryReadingSummaryView(HistoryChartContext context, QWidget* parent = nullptr);

    QString timeText() const;
    QString topAppText() const { return topAppFull_; }
    bool unpinVisible() const;
    QPushButton* unpinButton() const { return unpin_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void elide();

    HistoryChartContext context_;
    SymbolImage* symbol_ = nullptr;
    TextLabel* time_ = nullptr;
    TextLabel* topApp_ = nullptr;
    QPushButton* unpin_ = nullptr;
    QString topAppFull_;
};

}  // namespace ui
