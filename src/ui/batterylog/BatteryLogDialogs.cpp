#include "ui/batterylog/BatteryLogDialogs.h"

#include "platform/Text.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace ui {

void SystemBatteryLogDialogs::chooseFile(QWidget* parent, std::function<void(Pick)> done)
{
    openFileDialog(parent, L("选择分析日志"), {}, [done](std::optional<QUrl> picked) {
        done(Pick{std::move(picked), std::nullopt});
    });
}

void SystemBatteryLogDialogs::chooseSavePath(QWidget* parent, const QString& suggestedName, std::function<void(QString)> done)
{
    auto* dialog = new QFileDialog(parent, L("导出 PDF"), QDir::home().filePath(suggestedName + QStringLiteral(".pdf")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    fitFileDialog(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
}

void SystemBatteryLogDialogs::showExportFailed(QWidget* parent)
{
    alert(parent, L("无法保存 PDF 报告，请重试。"), {}, L("确定"), {});
}

}  // namespace ui
