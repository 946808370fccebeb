// kestrova-battery-bench [MB]: times the battery-log import on a generated JSON-lines log (default
// 50 MB) with three battery lines, beside a raw read of the same file from the page cache.
#include "batterylog/BatteryHealthParser.h"
#include "batterylog/MacBatteryImport.h"
#include "platform/PickedFile.h"
#include "ToolArguments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray makeLog(qint64 bytes)
{
    QByteArray log;
    log.reserve(bytes);
    log += R"({"bug_type":"211","timestamp":"2026-11-14 22:13:20.00 +0800","os_version":"iPhone OS 18.1"})" "\n";
    const QByteArray battery =
        R"({"message":{"last_value_CycleCount":812,"last_value_MaximumCapacityPercent":87,"last_value_NominalChargeCapacity":3012,)"
        R"("last_value_AverageTemperature":29,"last_value_MaximumTemperature":351,"last_value_TotalOperatingTime":9876,)"
        R"("last_value_UpdateTime":1700000000},"name":"BatteryCounters"})" "\n";
    long n = 0;
    qint64 nextBattery = bytes / 3;
    while (log.size() + 400 < bytes) {
        if (log.size() >= nextBattery) {
            log += battery;
            nextBattery += bytes / 3;
        }
        log += R"({"message":{"count":)" + QByteArray::number(n) + R"(,"duration":12.5,"state":"foreground","bundle":"com.example.app)"
            + QByteArray::number(n % 97) + R"("},"name":"AppUsage","sampling":100.0,"uuid":"4B1C0C7A-6E0B-4C8E-9D7E-0F6B3C0E2A11"})" "\n";
        ++n;
    }
    log += battery;
    return log;
}

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: kestrova-battery-bench [MB]\n"
                        "  MB  the size of the generated log in megabytes (default 50)\n";
    const auto operands = toolargs::parse(argc, argv, {}, usage, 1);
    int megabytes = 50;
    if (!operands.empty() && (!toolargs::readNumber(operands[0], megabytes) || megabytes < 1)) toolargs::refuse(usage);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log-aggregated.ips"));
    const QByteArray log = makeLog(qint64(megabytes) * 1000 * 1000);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) return 1;
    }
    const int runs = 5;
    std::printf("log: %lld bytes\n", static_cast<long long>(log.size()));

    // Warm the page cache, then the floor: the bounded read alone.
    const auto read = [&] {
        platform::PickedFile file = platform::PickedFile::open(path);
        platform::readBounded(file.descriptor(), MacBatteryImport::sizeLimit, MacBatteryImport::chunkSize, file.size());
    };
    read();
    std::printf("raw read (floor):       %8.1f ms\n", medianMs(runs, read));

    const QString text = QString::fromUtf8(log);
    std::printf("decode UTF-8:           %8.1f ms\n", medianMs(runs, [&] { (void)QString::fromUtf8(log); }));
    bool found = true;
    std::printf("parse text:             %8.1f ms\n", medianMs(runs, [&] {
        found = found && std::holds_alternative<BatteryHealthRecord>(BatteryHealthParser::parse(text));
    }));
    std::printf("readLog (read+decode+parse): %5.1f ms\n", medianMs(runs, [&] {
        found = found && std::holds_alternative<BatteryHealthRecord>(MacBatteryImport::readLog(QUrl::fromLocalFile(path)));
    }));
    std::printf("median of %d runs; record found: %s\n", runs, found ? "yes" : "NO");
    return found ? 0 : 1;
}
