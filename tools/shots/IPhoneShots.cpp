/*
 * Draws the wired phone check from one sample report. It covers the report content and share
 * picture, the archive window as snapshots are added, compared and a write fails, and the check
 * tab driven through a scripted inspector. The inspector gets a hand-run executor, a fake clock, a
 * sleep that never calls back, and lambdas that read the local devices and outcome by reference,
 * so changing those locals changes what the next check sees. Each archive window is built anew
 * after the archive changes, and the archive is reloaded after the blocking folder is removed.
 */
#include "testing/ManualExecutor.h"
#include "ShotFile.h"
#include "testing/FakeClock.h"
#include "IPhoneShots.h"

#include "iphone/check/IPhoneCheckArchive.h"
#include "iphone/link/IPhoneInspector.h"
#include "monitor/Executors.h"
#include "platform/Clock.h"
#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/iphone/IPhoneCheckView.h"
#include "ui/iphone/IPhoneReportContent.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Two event passes run before the grab, so work posted during the first pass also runs.
bool grab(QWidget* w, const QString& path)
{
    w->ensurePolished();
    QApplication::processEvents();
    QApplication::processEvents();
    return writeShot(w->grab(), path);
}

}  // namespace

// The front camera is marked false, so the report has one failed camera among passing ones.
iphone::IPhoneReport sampleIPhoneReport()
{
    iphone::IPhoneReport r;
    r.productType = QStringLiteral("iPhone14,5");
    r.productName = QStringLiteral("iPhone 13");
    r.iosVersion = QStringLiteral("17.5.1");
    r.partNumber = QStringLiteral("MLPF3CH/A");
    r.isActivated = true;
    r.chipName = QStringLiteral("A15 Bionic");
    r.boardModel = QStringLiteral("D17AP");
    r.isProductionChip = true;
    r.basebandVersion = QStringLiteral("3.60.02");
    r.simStatus = QString::fromUtf8("已插入");
    r.language = QString::fromUtf8("简体中文");
    r.isSupervised = false;
    r.managingOrganization = QString::fromUtf8("示例科技有限公司");
    r.profileCount = 1;
    r.cameras = {{QStringLiteral("Back Wide"), true}, {QStringLiteral("Back Ultra Wide"), true}, {QStringLiteral("Front TrueDepth"), false}};
    r.cycleCount = 512;
    r.designCapacity = 3227;
    r.fullChargeCapacity = 2810;
    r.batteryLevel = 76;
    r.isCharging = true;
    r.chargerWatts = 20;
    r.chargerName = QStringLiteral("USB-C PD 20W");
    r.voltage = 4.12;
    r.batteryPower = 8.6;
    r.flashVendor = QStringLiteral("Kioxia");
    r.flashCellType = QStringLiteral("TLC");
    r.flashCapacity = 128'000'000'000;
    r.crashLogs = iphone::CrashLogSummary{3, 1, 2, 14, Date::fromUnix(1'696'000'000)};
    r.readAt = Date::fromUnix(1'765'800'000);
    return r;
}

bool saveIPhoneShots(const QString& out)
{
    const iphone::IPhoneReport report = sampleIPhoneReport();
    bool ok = true;

    ui::IPhoneReportContent content(report, false);
    content.setFixedWidth(820);
    content.adjustSize();
    content.show();
    ok &= grab(&content, out + QStringLiteral("/iphone-report.png"));
    ok &= writeShot(ui::renderIPhoneShareImage(report), out + QStringLiteral("/iphone-share.png"));

    QTemporaryDir dir;
    // The file does not exist yet in the fresh folder when it is loaded.
    iphone::IPhoneCheckArchive archive(dir.path() + QStringLiteral("/archive-v1.json"));
    archive.load();
    auto noPreview = [](QWidget*, const ui::iphonecheck::ReportPair&) {};
    {
        ui::IPhoneCheckArchiveView window(archive, noPreview);
        window.show();
        ok &= grab(&window, out + QStringLiteral("/iphone-archive-1-empty.png"));
    }
    // An older reading of the same phone, 40 days earlier, with fewer cycles and more full-charge
    // capacity, saved with a note.
    iphone::IPhoneReport older = report;
    older.readAt = report.readAt - 86400 * 40;
    older.cycleCount = 480;
    older.fullChargeCapacity = 2900;
    older.crashLogs = iphone::CrashLogSummary{2, 0, 2, 9, Date::fromUnix(1'696'000'000)};
    archive.add(iphone::IPhoneCheckSnapshot::fromReport(older), QString::fromUtf8("收机时"));
    {
        ui::IPhoneCheckArchiveView window(archive, noPreview);
        window.show();
        ok &= grab(&window, out + QStringLiteral("/iphone-archive-2-one.png"));
    }
    archive.add(iphone::IPhoneCheckSnapshot::fromReport(report), QString());
    iphone::IPhoneReport other = report;
    other.productType = QStringLiteral("iPhone15,2");
    other.productName = QStringLiteral("iPhone 14 Pro");
    other.readAt = report.readAt - 86400 * 3;
    // A different model read 3 days before the sample, so the archive now holds three snapshots.
    archive.add(iphone::IPhoneCheckSnapshot::fromReport(other), QString::fromUtf8("同事的 14 Pro，准备转手前的最后一次检查"));
    {
        ui::IPhoneCheckArchiveView window(archive, noPreview);
        window.show();
        ok &= grab(&window, out + QStringLiteral("/iphone-archive-3-three.png"));
        window.setComparison(archive.records().at(2).id);
        ok &= grab(&window, out + QStringLiteral("/iphone-archive-4-comparison.png"));
        window.setComparison(archive.records().at(1).id);
        ok &= grab(&window, out + QStringLiteral("/iphone-archive-5-other-model.png"));
    }
    // A folder where the file should be: the next write fails and the band shows.
    QFile::remove(archive.url());
    // mkpath creates the archive's path as a folder with a child folder inside it.
    QDir().mkpath(archive.url() + QStringLiteral("/blocked"));
    {
        ui::IPhoneCheckArchiveView window(archive, noPreview);
        window.show();
        window.startRename();
        // The rename is the write that runs into the folder.
        window.confirmRename(QStringLiteral("x"));
        ok &= grab(&window, out + QStringLiteral("/iphone-archive-6-error.png"));
    }

    // The tab over a phone that the script plugs in: guide, reading, failure, report.
    QDir(archive.url()).removeRecursively();
    archive.load();
    auto executor = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    // No device is listed at first.
    iphone::DeviceResult<QList<iphone::USBMux::Device>> devices = QList<iphone::USBMux::Device>{};
    iphone::DeviceResult<iphone::IPhoneReport> outcome = report;
    iphone::IPhoneInspector::Dependencies d;
    d.listDevices = [&devices] { return devices; };
    d.read = [&outcome](const iphone::USBMux::Device&) { return outcome; };
    d.executor = executor;
    d.clock = &clock;
    d.sleep = [](double, QObject*, std::function<void()>) {};
    iphone::IPhoneInspector inspector(std::move(d));
    // Runs queued executor tasks one at a time, with an event pass after each, until none are
    // left, then makes a final pass.
    auto settle = [&] {
        while (executor->runNext()) QApplication::processEvents();
        QApplication::processEvents();
    };
    ui::IPhoneCheckView tab(inspector, archive, noPreview);
    tab.resize(900, 1000);
    tab.show();
    settle();
    ok &= grab(&tab, out + QStringLiteral("/iphone-tab-1-guide.png"));
    devices = QList<iphone::USBMux::Device>{{1, QStringLiteral("UDID-1")}};
    // The next read fails with the locked kind.
    outcome = iphone::DeviceError(iphone::ReaderFailure{iphone::ReaderFailure::Kind::locked, {}});
    inspector.check();
    // Only one task runs, so the grab catches the tab before the read's result arrives.
    executor->runNext();
    QApplication::processEvents();
    ok &= grab(&tab, out + QStringLiteral("/iphone-tab-2-reading.png"));
    settle();
    ok &= grab(&tab, out + QStringLiteral("/iphone-tab-3-failed.png"));
    // Reads succeed from now on, and reread starts a new check.
    outcome = report;
    tab.reread();
    settle();
    ok &= grab(&tab, out + QStringLiteral("/iphone-tab-4-ready.png"));
    tab.startSave();
    QApplication::processEvents();
    // The save dialog is found by object name. If the dialog or its confirm button is missing,
    // those steps are skipped and ok is not lowered.
    if (auto* dialog = tab.findChild<QDialog*>(QStringLiteral("cabledCheck.saveDialog"))) {
        ok &= grab(dialog, out + QStringLiteral("/iphone-tab-5-save-dialog.png"));
        if (auto* save = dialog->findChild<QPushButton*>(QStringLiteral("cabledCheck.saveConfirm"))) save->click();
    }
    ok &= grab(&tab, out + QStringLiteral("/iphone-tab-6-saved.png"));
    return ok;
}
