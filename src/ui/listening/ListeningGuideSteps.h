#pragma once

#include <QDialog>
#include <QWidget>

namespace ui::listening {

// How to bring the Health export from the iPhone to this computer, and what is kept of it.
class ListeningGuideSteps : public QWidget {
    Q_OBJECT
public:
    explicit ListeningGuideSteps(QWidget* parent = nullptr);
};

// The guide in its own sheet: the steps in a scrolling page, at most 580 wide, and "完成".
class ListeningGuideSheet : public QDialog {
    Q_OBJECT
public:
    explicit ListeningGuideSheet(QWidget* parent = nullptr);
};

}  // namespace ui::listening
