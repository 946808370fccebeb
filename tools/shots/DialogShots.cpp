#include "DialogShots.h"
#include "ShotFile.h"
#include "ToolArguments.h"

#include "history/HistoryEventBinding.h"
#include "iphone/check/IPhoneCheckArchive.h"
#include "listening/ListeningSample.h"
#include "monitor/HistoryStore.h"
#include "platform/QtTranslation.h"
#include "platform/Settings.h"
#include "speedtest/SpeedTestHistory.h"
#include "testing/FakeClock.h"
#include "ui/batterylog/BatteryLogDialogs.h"
#include "ui/history/HistoryTab.h"
#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/SaveImage.h"
#include "ui/listening/ListeningDialogs.h"
#include "ui/speedtest/SpeedTestHistoryPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUuid>
#include <functional>

namespace {

bool grabTo(QWidget* w, const QString& path)
{
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    return writeShot(w->grab(), path);
}

// Runs what opens a dialog, as the user would, and pictures the dialog it opened; then closes it unanswered.
bool grabOpened(const std::function<void()>& open, const QString& path)
{
    open();
    QApplication::processEvents();
    ui::ConfirmationDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ui::ConfirmationDialog*>(w); d && d->isVisible()) dialog = d;
    if (!dialog) {
        toolargs::complain("no dialog opened for " + path.toStdString());
        return false;
    }
    const bool ok = grabTo(dialog, path);
    dialog->close();
    QApplication::processEvents();
    return ok;
}

}  // namespace

bool saveDialogShots(const QString& out)
{
    const auto path = [&out](const char* name) { return out + QStringLiteral("/confirm-%1.png").arg(QLatin1String(name)); };
    QTemporaryDir scratch;
    bool ok = true;

    // Each confirmation opened through the view that asks it, over a little stored data.
    {
        const platform::FakeClock clock(Date{820'000'000});
        HistoryStore store(scratch.path(), clock, -1);
        StoredEventBinding binding;
        ui::HistoryTab tab(store, binding, clock);
        tab.show();
        ok &= grabOpened([&] { tab.askClearHistory(); }, path("history"));
        ok &= grabOpened([&] { tab.askClearEvents(); }, path("events"));
    }
    {
        platform::Settings settings(scratch.filePath(QStringLiteral("speed.conf")));
        speedtest::SpeedTestHistory history(settings);
        speedtest::SpeedTestRecord record;
        record.id = QUuid::createUuid();
        record.download = 2e6;
        record.route = speedtest::NetworkTestRoute::international;
        history.add(record);
        ui::speedtab::SpeedTestHistoryPanel panel(history, speedtest::NetworkTestRoute::international,
                                                  [](const speedtest::SpeedTestRecord&) {});
        panel.show();
        ok &= grabOpened(
            [&] {
                if (auto* clear = panel.findChild<QPushButton*>(QStringLiteral("clear"))) clear->click();
            },
            path("speedtest"));
    }
    {
        iphone::IPhoneCheckArchive archive(scratch.filePath(QStringLiteral("archive-v1.json")));
        archive.load();
        iphone::IPhoneCheckSnapshot snapshot;
        snapshot.date = Date{820'000'000};
        snapshot.modelName = QStringLiteral("iPhone 15 Pro");
        const bool added = archive.add(snapshot, QString());
        ok &= added;
        ui::IPhoneCheckArchiveView view(archive, [](QWidget*, const auto&) {});
        view.show();
        if (added) view.selectRecord(archive.records().constFirst().id);
        ok &= grabOpened([&] { view.startDelete(); }, path("archive"));
    }
    {
        QWidget parent;
        parent.show();
        ui::listening::SystemListeningDialogs listeningDialogs;
        ok &= grabOpened([&] { listeningDialogs.confirmClear(&parent, [](bool) {}); }, path("listening"));
        ok &= grabOpened([&] { listeningDialogs.showAlert(&parent, listening::message(listening::ListeningImportError::invalid), [] {}); },
                         path("listening-alert"));
        ok &= grabOpened([&] { ui::SystemBatteryLogDialogs().showExportFailed(&parent); }, path("pdf-alert"));
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        const QString missing = scratch.filePath(QStringLiteral("missing/霁岩体检报告.png"));
        ok &= grabOpened([&] { ui::saveImageAs(&parent, picture, QString(), [&](QWidget*, const QString&) { return missing; }); },
                         path("image-alert"));
    }

    // The save dialog over a folder with a few files, so its columns show what they hold.
    QTranslator* translator = platform::installQtTranslation(*qApp, QLocale(QLocale::Chinese, QLocale::China));
    QTemporaryDir folder;
    for (const char* name : {"霁岩体检报告.png", "iPhone 验机报告 2026-12-17.png", "聆听报告.png"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(123456, 'x'));
    }
    {
        // The real save dialog runs its own loop: a timer pictures it once the folder is read, then cancels it.
        int waits = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
            if (!dialog) return;
            // The folder is read on a thread of the file system model.
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            if (view && view->model()->rowCount(view->rootIndex()) < 3 && ++waits < 100) return;
            ok &= grabTo(dialog, out + QStringLiteral("/file-dialog.png"));
            dialog->reject();
        });
        poll.start(20);
        (void)ui::chooseImageSavePath(nullptr, folder.filePath(QStringLiteral("霁岩体检报告.png")));
    }
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    return ok;
}
