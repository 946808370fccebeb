#include "ui/listening/ListeningDialogs.h"

#include "platform/Text.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/OpenFileDialog.h"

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
    confirm(parent,
            Confirmation{L("清除这台设备上的聆听报告？"), L("Apple「健康」中的记录和原始导出文件会保留。"), L("清除本机报告")},
            std::move(answered));
}

void SystemListeningDialogs::showAlert(QWidget* parent, const QString& message, std::function<void()> closed)
{
    alert(parent, L("聆听报告"), message, L("好"), std::move(closed));
}

}  // namespace ui::listening
