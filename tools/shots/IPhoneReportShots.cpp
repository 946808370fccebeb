/*
 * Opens the report PDF preview four times over snapshots of one made-up phone: while the PDF is
 * being made, with an output path that cannot be created, with a single report, and with a
 * comparison of an earlier and a later reading. The previews write into a temporary scratch
 * folder, and their save callback does nothing. For the two previews that produce a file, each PDF
 * page is also rendered to its own picture.
 */
#include "IPhoneReportShots.h"
#include "ShotFile.h"

#include "iphone/check/IPhoneReportPDF.h"
#include "ui/iphone/IPhoneReportPDFPreview.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The later snapshot adds a managing organisation and battery capacities and fails the front
// camera. It also has more cycles, more crash logs and a newer read time.
iphone::IPhoneCheckSnapshot snapshot(bool later)
{
    iphone::IPhoneReport r;
    r.productType = QStringLiteral("iPhone15,2");
    r.productName = QStringLiteral("iPhone 14 Pro");
    r.iosVersion = later ? QStringLiteral("17.4.1") : QStringLiteral("17.2");
    r.partNumber = QStringLiteral("MQ0F3CH/A");
    r.isActivated = true;
    r.isSupervised = false;
    if (later) r.managingOrganization = QStringLiteral("Hidden");
    r.profileCount = 1;
    r.cameras = {{QStringLiteral("Back"), true}, {QStringLiteral("Front"), later ? false : true}};
    if (later) {
        r.designCapacity = 3200;
        r.fullChargeCapacity = 2790;
    }
    r.cycleCount = later ? 412 : 398;
    r.flashVendor = QStringLiteral("Kioxia");
    r.flashCapacity = 256'000'000'000;
    r.crashLogs = iphone::CrashLogSummary{later ? 3 : 1, 0, 2, later ? 40 : 12, Date::fromUnix(1700000000)};
    r.readAt = Date::fromUnix(later ? 1765000000 : 1760000000);
    return iphone::IPhoneCheckSnapshot::fromReport(r);
}

// Waits a fixed 40 × 20 ms, about 0.8 s, whatever state the preview is in, before grabbing.
bool grab(QWidget* w, const QString& path)
{
    w->ensurePolished();
    // The PDF view renders its pages on a worker thread.
    for (int i = 0; i < 40; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    return writeShot(w->grab(), path);
}

bool savePages(const QString& pdf, const QString& out, const QString& name)
{
    QPdfDocument document;
    document.load(pdf);
    // A document that failed to load has no pages, so ok starts false in that case.
    bool ok = document.pageCount() > 0;
    for (int page = 0; page < document.pageCount(); ++page) {
        const QString path = out + QStringLiteral("/%1-page%2.png").arg(name).arg(page + 1);
        // The size is twice the A4 page in points (595 × 842), and pages are numbered from 1.
        ok &= writeShot(document.render(page, QSize(595 * 2, 842 * 2)), path);
    }
    return ok;
}

}  // namespace

bool saveIPhoneReportShots(const QString& out)
{
    using iphone::IPhoneReportPDF::Request;
    QTemporaryDir scratch;
    const auto noSave = [](QWidget*, const QString&, std::function<void(QString)>) {};
    bool ok = true;

    ui::IPhoneReportPDFPreview making(Request::single(snapshot(true)), nullptr, scratch.path() + QStringLiteral("/making"), noSave);
    ok &= grab(&making, out + QStringLiteral("/iphone-report-making.png"));

    // An empty file named blocked sits where the output's parent folder must be, so making
    // …/blocked/pdf fails.
    QFile blocker(scratch.path() + QStringLiteral("/blocked"));
    ok &= blocker.open(QIODevice::WriteOnly);
    blocker.close();
    ui::IPhoneReportPDFPreview failed(Request::single(snapshot(true)), nullptr, scratch.path() + QStringLiteral("/blocked/pdf"), noSave);
    failed.show();
    ok &= grab(&failed, out + QStringLiteral("/iphone-report-failed.png"));

    ui::IPhoneReportPDFPreview single(Request::single(snapshot(true)), nullptr, scratch.path() + QStringLiteral("/reports"), noSave);
    single.show();
    ok &= grab(&single, out + QStringLiteral("/iphone-report-ready.png"));
    if (single.url()) ok &= savePages(*single.url(), out, QStringLiteral("iphone-report-single"));

    ui::IPhoneReportPDFPreview comparison(Request::comparison(snapshot(false), snapshot(true)), nullptr,
                                          scratch.path() + QStringLiteral("/reports"), noSave);
    comparison.show();
    ok &= grab(&comparison, out + QStringLiteral("/iphone-report-comparison.png"));
    if (comparison.url()) ok &= savePages(*comparison.url(), out, QStringLiteral("iphone-report-comparison"));
    // Also fails if either preview has no url.
    return ok && single.url() && comparison.url();
}
