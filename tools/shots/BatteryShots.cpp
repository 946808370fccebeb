#include "BatteryShots.h"
#include "ShotFile.h"
#include "ToolArguments.h"

#include "batterylog/BatteryLogPDF.h"
#include "batterylog/MacBatteryImport.h"
#include "monitor/Executors.h"
#include "ui/batterylog/MacBatteryImportView.h"
#include "testing/ManualExecutor.h"

#include <QApplication>

namespace {

class NoDialogs : public ui::BatteryLogDialogs {
public:
    void chooseFile(QWidget*, std::function<void(Pick)>) override {}
    void chooseSavePath(QWidget*, const QString&, std::function<void(QString)>) override {}
    void showExportFailed(QWidget*) override {}
};

BatteryHealthRecord sample(int64_t cycles, std::optional<int> percent, bool inferred)
{
    BatteryHealthRecord r;
    r.cycleCount = cycles;
    r.maximumCapacityPercent = percent;
    r.currentCapacity = 3012;
    r.averageTemperature = 29.4;
    r.maximumTemperature = 35.1;
    r.operatingHours = 9876;
    r.importedAt = Date::fromUnix(1765000000);
    r.recordedAt = inferred ? r.importedAt : Date::fromUnix(1700000000);
    r.inferredDate = inferred;
    return r;
}

bool grab(QWidget* w, const QString& path)
{
    w->ensurePolished();
    QApplication::processEvents();
    QApplication::processEvents();
    return writeShot(w->grab(), path);
}

}  // namespace

bool saveBatteryShots(const QString& out)
{
    auto executor = std::make_shared<ManualExecutor>();
    std::optional<MacBatteryImport::ReadResult> next;
    MacBatteryImport model(executor, [&next](const QUrl&) { return *next; });
    auto importNow = [&](MacBatteryImport::ReadResult result, bool comparison) {
        next = std::move(result);
        model.importLog(QUrl::fromLocalFile(QStringLiteral("/logs/log")), comparison);
        executor->runAll();
        QApplication::processEvents();
    };
    ui::MacBatteryImportView view(model, std::make_shared<NoDialogs>());
    view.resize(960, 900);
    view.show();

    bool ok = grab(&view, out + QStringLiteral("/battery-1-empty.png"));
    next = sample(812, 87, false);
    model.importLog(QUrl::fromLocalFile(QStringLiteral("/logs/log")), false);
    ok &= grab(&view, out + QStringLiteral("/battery-2-importing.png"));
    executor->runAll();
    QApplication::processEvents();
    model.clear();
    importNow(QString::fromUtf8("这份文件里没有找到电池数据。请选最新日期、文件比较大的那份分析数据（名字以 Analytics 或 log-aggregated 开头）。"), false);
    ok &= grab(&view, out + QStringLiteral("/battery-3-failure.png"));
    importNow(sample(812, 87, false), false);
    ok &= grab(&view, out + QStringLiteral("/battery-4-one-record.png"));
    importNow(sample(640, std::nullopt, true), true);
    ok &= grab(&view, out + QStringLiteral("/battery-5-two-records.png"));
    importNow(QString::fromUtf8("无法读取这个文件"), true);
    ok &= grab(&view, out + QStringLiteral("/battery-6-failure-with-records.png"));

    const auto pdf = BatteryLogPDF{sample(812, 87, false), sample(640, std::nullopt, true)}.makeDocument();
    const QString path = out + QStringLiteral("/battery-report.pdf");
    if (!pdf) {
        toolargs::complain("cannot draw " + path.toStdString());
        return false;
    }
    return writeShotFile(path, *pdf) && ok;
}
