// kestrova-battery-bench [MB [RUNS]]: times the whole battery-log import (read + match) of a generated
// JSON-lines log (default 50 MB, at most the import's limit) with three battery lines, beside reading the
// same file from the page cache into fresh memory as `cat` would; then the resident memory of one import.
#include "batterylog/BatteryHealthParser.h"
#include "batterylog/MacBatteryImport.h"
#include "MemoryFigures.h"
#include "Timing.h"
#include "ToolArguments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds the log from a header line and filler AppUsage lines. A battery line goes in each time
// the size passes another third of `bytes`, and one more at the end. For 50,000,000 bytes, the
// battery lines land after 16,666,666 and 33,333,332 bytes and at the end: three in all.
QByteArray makeLog(qint64 bytes)
{
    QByteArray log;
    // Reserving the full size up front keeps the appends from reallocating and copying.
    log.reserve(bytes);
    log += R"({"bug_type":"211","timestamp":"2026-11-14 22:13:20.00 +0800","os_version":"iPhone OS 18.1"})" "\n";
    const QByteArray battery =
        R"({"message":{"last_value_CycleCount":812,"last_value_MaximumCapacityPercent":87,"last_value_NominalChargeCapacity":3012,)"
        R"("last_value_AverageTemperature":29,"last_value_MaximumTemperature":351,"last_value_TotalOperatingTime":9876,)"
        R"("last_value_UpdateTime":1700000000},"name":"BatteryCounters"})" "\n";
    long n = 0;
    qint64 nextBattery = bytes / 3;
    // The loop stops 400 bytes short of `bytes`, and then the final battery line is appended.
    while (log.size() + 400 < bytes) {
        if (log.size() >= nextBattery) {
            log += battery;
            nextBattery += bytes / 3;
        }
        // `n % 97` varies the bundle names across the filler lines.
        log += R"({"message":{"count":)" + QByteArray::number(n) + R"(,"duration":12.5,"state":"foreground","bundle":"com.example.app)"
            + QByteArray::number(n % 97) + R"("},"name":"AppUsage","sampling":100.0,"uuid":"4B1C0C7A-6E0B-4C8E-9D7E-0F6B3C0E2A11"})" "\n";
        ++n;
    }
    log += battery;
    return log;
}

struct Times {
    double wall = 0, cpu = 0;  // ms
};

// Wall time, and CPU time, which a busy machine inflates far less.
Times timeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    // Both clocks are read right around `work`, so only the work itself is timed.
    const double cpu0 = bench::processCpuMs();
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e6, bench::processCpuMs() - cpu0};
}

// The floor, as `cat` into memory: the whole file into a fresh buffer of its size.
QByteArray readWhole(const QString& path)
{
    QByteArray bytes;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives an empty array.
    if (fd < 0) return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        // The buffer is sized once from `fstat`, so the read costs one allocation. The loop fills
        // it until it is full or `read` returns 0 or -1, and the final resize keeps only what was
        // read.
        bytes.resize(qsizetype(st.st_size));
        qsizetype held = 0;
        for (ssize_t n; held < bytes.size() && (n = ::read(fd, bytes.data() + held, size_t(bytes.size() - held))) > 0;) held += n;
        bytes.resize(held);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: kestrova-battery-bench [MB [RUNS]]\n"
                        "  MB    the size of the generated log in megabytes (default 50, at most the import's limit)\n"
                        "  RUNS  the runs whose median is shown (default 5)\n";
    const auto operands = toolargs::parse(argc, argv, {}, usage, 2);
    // `megabytes` is a qint64, so `megabytes * 1000 * 1000` below cannot overflow an int.
    const qint64 megabytes = toolargs::numberOperand(operands, 0, 50, 1, usage);
    const int runs = toolargs::numberOperand(operands, 1, 5, 1, usage);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log-aggregated.ips"));
    qint64 size = 0;
    {
        // Megabytes are decimal and capped at the import's limit. The inner scope frees the
        // generated log before anything is measured.
        const QByteArray log = makeLog(std::min<qint64>(megabytes * 1000 * 1000, MacBatteryImport::sizeLimit));
        QFile file(path);
        // The bench exits with 1 unless the whole log is written.
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) return 1;
        size = log.size();
    }
    // Runs once the generated log's buffer has gone out of scope.
    bench::returnFreedMemory();
    std::printf("log: %lld bytes\n", static_cast<long long>(size));

    // Warm the page cache; then floor and import take turns, so a busy machine weighs on both alike.
    (void)readWhole(path);
    const QUrl location = QUrl::fromLocalFile(path);
    bool found = true;
    // `found` accumulates over every run: once it is false, `&&` skips `readLog` in later calls.
    const auto import = [&] { found = found && std::holds_alternative<BatteryHealthRecord>(MacBatteryImport::readLog(location)); };
    std::vector<double> floors, imports, floorsCpu, importsCpu;
    // Floor and import alternate within each run instead of running in two blocks.
    for (int i = 0; i < runs; ++i) {
        const Times f = timeMs([&] { (void)readWhole(path); });
        const Times m = timeMs(import);
        floors.push_back(f.wall);
        floorsCpu.push_back(f.cpu);
        imports.push_back(m.wall);
        importsCpu.push_back(m.cpu);
    }
    const double floor = bench::median(floors), whole = bench::median(imports), floorCpu = bench::median(floorsCpu), wholeCpu = bench::median(importsCpu);
    std::printf("read into memory (floor):          %8.1f ms   CPU %8.1f ms\n", floor, floorCpu);
    // The ratios divide the import by the floor: for example, a 30 ms import over a 20 ms floor
    // gives 1.50.
    std::printf("import (read + match, readLog):    %8.1f ms   CPU %8.1f ms   ratio %.2f of the floor (CPU %.2f)\n", whole,
                wholeCpu, whole / floor, wholeCpu / floorCpu);

    // The file is read once, outside the timing, so "match alone" times parsing only.
    const QByteArray bytes = readWhole(path);
    std::vector<double> matches;
    for (int i = 0; i < runs; ++i)
        matches.push_back(timeMs([&] { found = found && std::holds_alternative<BatteryHealthRecord>(BatteryHealthParser::parseUtf8(bytes)); }).wall);
    std::printf("match alone (bytes in memory):     %8.1f ms\n", bench::median(matches));
    bench::printMemory("of one import", bench::measureMemory(import));
    std::printf("median of %d runs; record found: %s\n", runs, found ? "yes" : "NO");
    // Exits with 1 when any measured run failed to find the battery record.
    return found ? 0 : 1;
}
