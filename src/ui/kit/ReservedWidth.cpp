#include "ui/kit/ReservedWidth.h"

#include <QAbstractButton>
#include <algorithm>

namespace ui {

void reserveWidthFor(QAbstractButton* button, const QStringList& titles)
{
    button->ensurePolished();
    const QString shown = button->text();
    int width = 0;
    for (const QString& title : titles) {
        button->setText(title);
        width = std::max(width, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(std::max(button->minimumWidth(), width));
}

}  // namespace ui
