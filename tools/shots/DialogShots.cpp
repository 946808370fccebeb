#include "DialogShots.h"

#include "platform/QtTranslation.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/OpenFileDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QTreeView>
#include <cstdio>

namespace {

bool grabTo(QWidget* w, const QString& path)
{
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

bool saveDialogShots(const QString& out)
{
    struct Shot {
        const char* name;
        ui::Confirmation ask;
        bool destructive = true;
    };
    const Shot shots[] = {
        {"history", {QStringLiteral("清除全部历史数据？"), QStringLiteral("只会删除霁岩记录的曲线数据，不影响其他内容。"), QStringLiteral("清除")}},
        {"events", {QStringLiteral("清除全部异常事件？"), {}, QStringLiteral("清除")}},
        {"speedtest", {QStringLiteral("清除这条线路的测速记录？"), {}, QStringLiteral("清除")}},
        {"metered",
         {QStringLiteral("此网络可能按流量计费"),
          QStringLiteral("测速会连接 霁岩大陆节点，下载和上传合计最多约 128 MB，另有少量请求开销。"), QStringLiteral("继续测速")},
         false},
        {"archive", {QStringLiteral("删除这份档案？"), {}, QStringLiteral("删除")}},
        {"listening",
         {QStringLiteral("清除这台设备上的聆听报告？"), QStringLiteral("Apple「健康」中的记录和原始导出文件会保留。"),
          QStringLiteral("清除本机报告")}},
        {"listening-alert",
         {QStringLiteral("聆听报告"), QStringLiteral("无法读取健康导出文件。请重新从「健康」导出 ZIP，或选择其中的 XML。"), {},
          QStringLiteral("好")}},
        {"pdf-alert", {QStringLiteral("无法保存 PDF 报告，请重试。"), {}, {}, QStringLiteral("确定")}},
    };
    bool ok = true;
    for (const Shot& shot : shots) {
        ui::Confirmation ask = shot.ask;
        ask.destructive = shot.destructive;
        ui::ConfirmationDialog dialog(ask);
        dialog.show();
        ok &= grabTo(&dialog, out + QStringLiteral("/confirm-%1.png").arg(QLatin1String(shot.name)));
    }

    // The save dialog over a folder with a few files, so its columns show what they hold.
    QTranslator* translator = platform::installQtTranslation(*qApp, QLocale(QLocale::Chinese, QLocale::China));
    QTemporaryDir folder;
    for (const char* name : {"霁岩体检报告.png", "iPhone 验机报告 2026-12-17.png", "聆听报告.png"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(123456, 'x'));
    }
    {
        QFileDialog dialog(nullptr, QStringLiteral("存储为图片…"), folder.path(), QStringLiteral("PNG 图片 (*.png)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QStringLiteral("霁岩体检报告.png"));
        ui::fitFileDialog(&dialog);
        dialog.show();
        // The folder is read on a thread of the file system model.
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        for (int wait = 0; wait < 100 && view && view->model()->rowCount(view->rootIndex()) < 3; ++wait) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        ok &= grabTo(&dialog, out + QStringLiteral("/file-dialog.png"));
    }
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    return ok;
}
