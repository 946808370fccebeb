/*
 * Builds a row of checkable tool buttons in one exclusive QButtonGroup, giving each button its
 * index as its id, so checkedId serves as the current index and button(index) finds a segment.
 * User clicks reach picked through the group's idClicked signal, while setCurrentIndex selects
 * with the group's signals blocked.
 */
#include "ui/SegmentedControl.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace ui {

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this))
{
    group_->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The first segment rounds its left corners and the last its right; with a single title
        // only the left corners round, since the first test wins.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius:6px;border-bottom-left-radius:6px;")
                               : i == titles.size() - 1
                                   ? QStringLiteral("border-top-right-radius:6px;border-bottom-right-radius:6px;")
                                   : QString();
        button->setStyleSheet(QStringLiteral("QToolButton{background:#2c2c2e;color:#e6e6e6;border:1px solid #3a3a3c;"
                                             "padding:4px 12px;%1}"
                                             "QToolButton:checked{background:#636366;color:white;}")
                                  .arg(radius));
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked comes from clicks only, so a programmatic setChecked never emits picked.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::picked);
}

void SegmentedControl::setCurrentIndex(int index)
{
    QSignalBlocker block(group_);
    // An index with no button leaves the selection as it is.
    if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

QString SegmentedControl::title(int index) const
{
    QAbstractButton* b = group_->button(index);
    // An index with no button yields an empty title.
    return b ? b->text() : QString();
}

}  // namespace ui
