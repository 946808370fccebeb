/*
 * Opens the shared kit dialogs with the battery-log page's text and hands each answer to its
 * callback.
 */
#include "ui/batterylog/BatteryLogDialogs.h"

#include "platform/Text.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/OpenFileDialog.h"

#include <QDir>

namespace ui {

void SystemBatteryLogDialogs::chooseFile(QWidget* parent, std::function<void(Pick)> done)
{
    // This chooser reports no failure of its own; a cancel arrives as no location.
    openFileDialog(parent, L("选择分析日志"), {}, [done](std::optional<QUrl> picked) {
        done(Pick{std::move(picked), std::nullopt});
    });
}

void SystemBatteryLogDialogs::chooseSavePath(QWidget* parent, const QString& suggestedName, std::function<void(QString)> done)
{
    // Suggests the given name plus ".pdf" in the home directory.
    savePdfDialog(parent, L("导出 PDF"), QDir::home().filePath(suggestedName + QStringLiteral(".pdf")), std::move(done));
}

void SystemBatteryLogDialogs::showExportFailed(QWidget* parent)
{
    alert(parent, L("无法保存 PDF 报告，请重试。"), {}, L("确定"), {});
}

}  // namespace ui
