#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

namespace ui {

// A row of exclusive segments, like the tab picker of a toolbar.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const { return group_->checkedId(); }
    // Selects without emitting `picked`.
    void setCurrentIndex(int index);
    QString title(int index) const;

signals:
    // The user chose a segment.
    void picked(int index);

private:
    QButtonGroup* group_;
};

}  // namespace ui
