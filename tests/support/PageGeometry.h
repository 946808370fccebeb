#pragma once

#include <QWidget>
#include <algorithm>

namespace testenv {

// The lowest edge of the page's visible blocks, in the coordinates of the scroll area's content.
// Pages centre one column in their content, so the blocks are the children of the first widget down
// from the content that holds more than one visible child.
inline int lastBlockBottom(QWidget* content)
{
    QWidget* column = content;
    for (;;) {
        QList<QWidget*> shown;
        for (QWidget* child : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(content)) shown << child;
        if (shown.size() != 1) break;
        column = shown.front();
    }
    int bottom = 0;
    for (QWidget* child : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(content)) bottom = std::max(bottom, child->mapTo(content, QPoint(0, child->height())).y());
    return bottom;
}

}  // namespace testenv
