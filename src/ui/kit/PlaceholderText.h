#pragma once

#include <QWidget>

namespace ui {

// "正在采集…" in place of a reading that is still on its way.
class PlaceholderText : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 60;
    explicit PlaceholderText(QWidget* parent = nullptr);
};

}  // namespace ui
