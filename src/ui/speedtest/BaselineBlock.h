#pragma once

#include "ui/speedtest/SpeedTestTexts.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace ui::speedtab {

// The baseline and its retest side by side, above the main panel while a baseline is chosen. It
// holds the page's start/stop button meanwhile.
class BaselineBlock : public QWidget {
    Q_OBJECT
public:
    explicit BaselineBlock(QWidget* parent = nullptr);
    void present(const SpeedTestRecord& baseline, const std::optional<SpeedTestRecord>& retest, bool running);
    void takeButton(QPushButton* button);

signals:
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace ui::speedtab
