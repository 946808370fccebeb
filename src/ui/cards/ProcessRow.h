#pragma once

#include "ui/cards/ProcessRankingModel.h"

#include <QWidget>

namespace ui {
class ElidedLabel;
class TextLabel;
}

namespace ui::cards {

// One application: its icon, name, process count and value over a bar of its share.
class ProcessRow : public QWidget {
    Q_OBJECT
public:
    explicit ProcessRow(const ProcessRowModel& model, QWidget* parent = nullptr);
    void setModel(const ProcessRowModel& model);
    const ProcessRowModel& model() const { return model_; }

private:
    void updateIcon();

    ProcessRowModel model_;
    class AppIconView* icon_;
    ElidedLabel* name_;
    TextLabel* badge_;
    TextLabel* value_;
    class ShareBar* bar_;
};

}  // namespace ui::cards
