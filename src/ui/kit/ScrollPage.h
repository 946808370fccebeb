#pragma once

#include <QScrollArea>

namespace ui {

// A vertically scrolling page whose content is exactly as tall as its layout needs at the page's
// width (never less than the visible area), so the page ends at its last block plus the block's
// inset. A plain resizable scroll area sizes its widget by the layout's minimum instead, which
// counts every wrapped text and every wide-or-narrow row at its narrowest form and leaves a band of
// empty page that grows with the content.
class ScrollPage : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollPage(QWidget* parent = nullptr);

    // The page's content; the page owns it from now on.
    void setContent(QWidget* content);
    QWidget* content() const { return widget(); }
    // The height the content needs at `width`.
    static int contentHeight(const QWidget* content, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void fitContent();
    bool fitting_ = false;
    bool refit_ = false;
    bool fitQueued_ = false;
};

}  // namespace ui
