#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Shows the tab's confirmations and alerts without blocking: the answer comes back through the
// callbacks, so tests can stand in a presenter of their own and never wait on a modal loop.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // A confirmation with one destructive button beside the platform's cancel; `accepted` runs when
    // the button is chosen, `closed` after the dialog went either way.
    virtual void confirm(QWidget* parent, const QString& title, const QString& message, const QString& button,
                         std::function<void()> accepted, std::function<void()> closed) = 0;
    // An alert with one button that only closes it.
    virtual void alert(QWidget* parent, const QString& title, const QString& button, std::function<void()> closed) = 0;
};

// The kit's window-modal confirmations, opened without a nested event loop.
class MessageBoxPresenter final : public DialogPresenter {
public:
    void confirm(QWidget* parent, const QString& title, const QString& message, const QString& button,
                 std::function<void()> accepted, std::function<void()> closed) override;
    void alert(QWidget* parent, const QString& title, const QString& button, std::function<void()> closed) override;
};

}  // namespace ui
