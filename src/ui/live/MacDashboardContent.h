#pragma once

#include "ui/live/LiveTabModel.h"

#include <QWidget>
#include <functional>
#include <map>

class MacMonitor;
class QGridLayout;

namespace ui::live {

// The live tab: a header naming the machine, the grid of cards (laid out with or without a GPU
// card) and the hardware and process cards below it.
class MacDashboardContent : public QWidget {
    Q_OBJECT
public:
    explicit MacDashboardContent(MacMonitor& monitor, QWidget* parent = nullptr);

    QWidget* card(LiveCard which) const;
    QGridLayout* grid() const { return grid_; }
    bool showsGPU() const { return showsGPU_; }

private:
    void arrange(bool hasGPU);

    MacMonitor& monitor_;
    QGridLayout* grid_ = nullptr;
    std::map<LiveCard, QWidget*> cards_;
    bool showsGPU_ = false;
    bool arranged_ = false;
};

// The banner above the live cards (the health-check entry); none until one is given.
using BannerFactory = std::function<QWidget*(QWidget* parent)>;

// The live tab's page: the banner, padded 20 on its leading, trailing and top edges, then the
// live content.
QWidget* makeLivePage(MacMonitor& monitor, const BannerFactory& banner = {}, QWidget* parent = nullptr);

}  // namespace ui::live
