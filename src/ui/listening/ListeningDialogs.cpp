#include "ui/listening/ListeningDialogs.h"

#include "platform/Text.h"
#include "ui/history/DialogPresenter.h"
#include "ui/kit/OpenFileDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace ui::listening {

void SystemListeningDialogs::chooseExport(QWidget* parent, std::function<void(Pick)> done)
{
    openFileDialog(parent, L("选择健康导出文件"), {L("健康导出 (*.zip *.xml)")}, [done](std::optional<QUrl> url) {
        if (!url) {
            done(Pick{});
            return;
        }
        if (!url->isLocalFile()) {
            done(Pick{std::nullopt, true});
            return;
        }
        done(Pick{url->toLocalFile(), false});
    });
}

void SystemListeningDialogs::confirmClear(QWidget* parent, std::function<void(bool)> answered)
{
    auto chosen = std::make_shared<bool>(false);
    MessageBoxPresenter().confirm(parent, L("清除这台设备上的聆听报告？"), L("Apple「健康」中的记录和原始导出文件会保留。"),
                                  L("清除本机报告"), [chosen] { *chosen = true; },
                                  [chosen, answered] {
                                      // The presenter reports the close before the choice: answer once both are in.
                                      QMetaObject::invokeMethod(qApp, [chosen, answered] { answered(*chosen); }, Qt::QueuedConnection);
                                  });
}

void SystemListeningDialogs::showAlert(QWidget* parent, const QString& message, std::function<void()> closed)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(L("聆听报告"));
    box->setInformativeText(message);
    box->addButton(L("好"), QMessageBox::AcceptRole);
    QObject::connect(box, &QMessageBox::finished, box, [closed](int) {
        if (closed) closed();
    });
    box->open();
}

}  // namespace ui::listening
