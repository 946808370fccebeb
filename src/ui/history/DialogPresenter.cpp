#include "ui/history/DialogPresenter.h"

#include "ui/kit/Confirmation.h"

namespace ui {

void MessageBoxPresenter::confirm(QWidget* parent, const QString& title, const QString& message, const QString& button,
                                  std::function<void()> accepted, std::function<void()> closed)
{
    ui::confirm(parent, Confirmation{title, message, button}, [accepted, closed](bool acted) {
        if (closed) closed();
        if (acted && accepted) accepted();
    });
}

void MessageBoxPresenter::alert(QWidget* parent, const QString& title, const QString& button,
                                std::function<void()> closed)
{
    ui::alert(parent, title, {}, button, std::move(closed));
}

}  // namespace ui
