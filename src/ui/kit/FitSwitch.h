#pragma once

#include <QWidget>

namespace ui {

// Two arrangements of the same content: the wide one wherever it fits the available width, else the
// narrow one. Both are owned; only one is shown. The height follows the arrangement in use, so a
// layout above gives the narrow form the extra lines it needs.
class FitSwitch : public QWidget {
    Q_OBJECT
public:
    FitSwitch(QWidget* wide, QWidget* narrow, QWidget* parent = nullptr);

    bool showsWide() const { return wideShown_; }
    bool fits(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    static int heightOf(const QWidget* w, int width);
    void arrange();

    QWidget* wide_;
    QWidget* narrow_;
    bool wideShown_ = true;
};

}  // namespace ui
