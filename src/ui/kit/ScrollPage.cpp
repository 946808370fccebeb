#include "ui/kit/ScrollPage.h"

#include <QEvent>
#include <QLayout>
#include <algorithm>

namespace ui {

ScrollPage::ScrollPage(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    // The bar stays, so that a page growing past the window (a result, a record) does not shift its
    // centred column sideways under the pointer.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Pages lay themselves out to the window's width; a sideways bar would only steal height.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScrollPage::setContent(QWidget* content)
{
    setWidget(content);
    content->installEventFilter(this);
    fitContent();
}

int ScrollPage::contentHeight(const QWidget* content, int width)
{
    int height = 0;
    if (QLayout* layout = content->layout())
        height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    else
        height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return std::clamp(height, content->minimumHeight(), content->maximumHeight());
}

void ScrollPage::fitContent()
{
    QWidget* content = widget();
    if (!content) return;
    // A resize below makes the scroll bar come or go, which resizes the viewport and asks again.
    if (fitting_) {
        refit_ = true;
        return;
    }
    fitting_ = true;
    for (int pass = 0; pass < 3; ++pass) {
        refit_ = false;
        const QLayout* layout = content->layout();
        const int minimumWidth = layout ? layout->totalMinimumSize().width() : content->minimumSizeHint().width();
        const int width = std::max(viewport()->width(), minimumWidth);
        const QSize size(width, std::max(contentHeight(content, width), viewport()->height()));
        if (content->size() != size) content->resize(size);
        if (!refit_) break;
    }
    fitting_ = false;
}

bool ScrollPage::eventFilter(QObject* watched, QEvent* event)
{
    // A block that appeared, went or changed its text asks the content's layout again. The blocks
    // inside pass such a change up one level per turn of the event loop, each level's cached sizes
    // renewed only when its own turn comes: the page measures once all of them have run.
    if (watched == widget() && event->type() == QEvent::LayoutRequest && !fitQueued_) {
        fitQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                fitQueued_ = false;
                fitContent();
            },
            Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

bool ScrollPage::viewportEvent(QEvent* event)
{
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) fitContent();
    return handled;
}

}  // namespace ui
