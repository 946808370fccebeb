#include "ui/history/DialogPresenter.h"

#include "platform/Text.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

QMessageBox* makeBox(QWidget* parent, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setText(title);
    box->setInformativeText(message);
    return box;
}

}  // namespace

void MessageBoxPresenter::confirm(QWidget* parent, const QString& title, const QString& message, const QString& button,
                                  std::function<void()> accepted, std::function<void()> closed)
{
    QMessageBox* box = makeBox(parent, title, message);
    QPushButton* destructive = box->addButton(button, QMessageBox::DestructiveRole);
    box->addButton(L("取消"), QMessageBox::RejectRole);
    QObject::connect(box, &QMessageBox::finished, box, [box, destructive, accepted, closed](int) {
        const bool chosen = box->clickedButton() == destructive;
        if (closed) closed();
        if (chosen && accepted) accepted();
    });
    box->open();
}

void MessageBoxPresenter::alert(QWidget* parent, const QString& title, const QString& button,
                                std::function<void()> closed)
{
    QMessageBox* box = makeBox(parent, title, {});
    box->addButton(button, QMessageBox::RejectRole);
    QObject::connect(box, &QMessageBox::finished, box, [closed](int) {
        if (closed) closed();
    });
    box->open();
}

}  // namespace ui
