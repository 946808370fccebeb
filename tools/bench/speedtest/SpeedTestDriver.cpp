// kestrova-speedtest-driver: the program's own speed-test engine without a window, pointed at a server
// of our choosing, printing what it measured and what it cost.
//
//   kestrova-speedtest-driver (--connect ADDRESS:PORT --ca FILE | --loopback)
//                             [--direction download|upload|both] [--limited] [--run] [--wire INTERFACE]
//                             [--baseline]
//
//   --connect, --ca   a kestrova-speedserver and the CA file it wrote (--ca-out); every host name the
//                     engine uses is sent there
//   --loopback        a server of the driver's own on 127.0.0.1 at full speed instead
//   --limited         the 64 MB budget of a metered or mainland test (else unlimited, as international)
//   --run             the whole test as the tab runs it, metered: probes, download, upload, record
//   --wire            the interface whose counters are read around each transfer (IP bytes both ways)
//   --baseline        first watch the thread for 8 s with nothing running, to see what the machine
//                     itself costs
//
// One line per transfer of key=value pairs: bytes counted, rate (bit/s), CPU seconds of this process,
// wire bytes both ways, the spread of the 0.25 s ticks and the longest gap of a 16 ms timer on the
// thread that runs the engine (the program's UI thread).
#include "LoopbackHosts.h"
#include "ToolArguments.h"
#include "platform/Settings.h"
#include "speedtest/SpeedTest.h"
#include "speedtest/SpeedTestHistory.h"
#include "speedtest/SpeedTestTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> hostNames{"intl.test",     "maker.test",  "google.test", "github.test",
                                         "apple.test",    "microsoft.test", "baidu.test", "wechat.test",
                                         "taobao.test",   "douyin.test"};

speedtest::SpeedTestEndpoints endpoints()
{
    speedtest::SpeedTestEndpoints e;
    e.makerSiteOrigin = QStringLiteral("https://maker.test");
    e.speedTestServiceOrigin = QStringLiteral("https://intl.test");
    for (const char* id : {"google", "github", "apple", "microsoft", "baidu", "wechat", "taobao", "douyin"})
        e.probeSiteHosts.emplace_back(QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".test"));
    return e;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

std::int64_t readCounter(const std::string& interface, const char* name)
{
    QFile file(QString::fromStdString("/sys/class/net/" + interface + "/statistics/" + name));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().trimmed().toLongLong();
}

// IP bytes both ways, which is what a metered plan charges: the counters also hold each frame's
// 14-byte Ethernet header, which no mobile link carries.
std::int64_t wireBytes(const std::string& interface)
{
    if (interface.empty()) return 0;
    const std::int64_t frames = readCounter(interface, "rx_packets") + readCounter(interface, "tx_packets");
    return readCounter(interface, "rx_bytes") + readCounter(interface, "tx_bytes") - 14 * frames;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Watches the engine's thread while a transfer runs: when each 0.25 s tick arrived, and the longest
// gap between two shots of a 16 ms timer.
class ThreadWatch {
public:
    ThreadWatch()
    {
        probe_.setTimerType(Qt::PreciseTimer);
        probe_.setInterval(16);
        QObject::connect(&probe_, &QTimer::timeout, [this] {
            const auto now = net::bootNanoseconds();
            const double gap = net::BootClock::milliseconds(last_, now);
            if (gap > maxGap_) {
                maxGap_ = gap;
                maxGapAt_ = net::BootClock::seconds(start_, last_);
            }
            last_ = now;
        });
    }
    void begin()
    {
        start_ = last_ = net::bootNanoseconds();
        ticks_.clear();
        maxGap_ = maxGapAt_ = 0;
        probe_.start();
    }
    void tick() { ticks_.push_back(net::bootNanoseconds()); }
    void end() { probe_.stop(); }

    // Each tick's interval from the one before (the first from the start) less the nominal 250 ms.
    std::pair<double, double> tickDeviation() const
    {
        double worst = 0, sum = 0;
        std::int64_t previous = start_;
        for (auto t : ticks_) {
            const double d = net::BootClock::milliseconds(previous, t) - 250;
            worst = std::max(worst, std::abs(d));
            sum += d;
            previous = t;
        }
        return {worst, ticks_.empty() ? 0 : sum / double(ticks_.size())};
    }
    std::size_t ticks() const { return ticks_.size(); }
    double maxGap() const { return maxGap_; }
    double maxGapAt() const { return maxGapAt_; }  // seconds after the start

private:
    QTimer probe_;
    std::int64_t start_ = 0, last_ = 0;
    std::vector<std::int64_t> ticks_;
    double maxGap_ = 0, maxGapAt_ = 0;
};

struct Options {
    std::string connect;
    std::string caFile;
    bool loopback = false;
    std::string direction = "both";
    bool limited = false;
    bool run = false;
    bool baseline = false;
    std::string wire;
};

const char* const usage = "usage: kestrova-speedtest-driver (--connect ADDRESS:PORT --ca FILE | --loopback)"
                          " [--direction download|upload|both] [--limited] [--run] [--wire INTERFACE] [--baseline]\n";

// An interface without counters here would count 0 bytes on the wire, as if the test cost nothing; so would
// an empty name.
toolargs::Option wireInterface(std::string& wire)
{
    return {"--wire", true, [&wire](const std::string& name) {
                const std::string want = "takes a network interface of this machine, ";
                if (name.empty()) return want + "not an empty name";
                if (name.find('/') != std::string::npos ||
                    !QFile::exists(QString::fromStdString("/sys/class/net/" + name + "/statistics/rx_bytes")))
                    return want + "and " + name + " is none";
                wire = name;
                return std::string();
            }};
}

Options parse(int argc, char** argv)
{
    Options o;
    toolargs::parse(argc, argv,
                    {toolargs::text("--connect", o.connect), toolargs::text("--ca", o.caFile),
                     toolargs::text("--direction", o.direction), wireInterface(o.wire),
                     toolargs::flag("--loopback", o.loopback), toolargs::flag("--limited", o.limited),
                     toolargs::flag("--run", o.run), toolargs::flag("--baseline", o.baseline)},
                    usage);
    if (o.loopback == !o.connect.empty()) toolargs::refuse("give either --connect or --loopback", usage);
    if (!o.loopback && o.caFile.empty()) toolargs::refuse("--connect needs --ca", usage);
    if (o.direction != "download" && o.direction != "upload" && o.direction != "both")
        toolargs::refuse("--direction takes download, upload or both, not " + o.direction, usage);
    return o;
}

void transfer(const Options& options, const speedtest::HttpEnvironment& http, speedtest::TransferDirection direction)
{
    speedtest::SpeedTestTransfer engine(endpoints(), http, speedtest::TransferTiming{});
    ThreadWatch watch;
    std::optional<double> rate;
    std::int64_t total = 0;
    double stopCost = 0;  // ms the engine's thread spent ending the transfer
    QEventLoop loop;
    speedtest::SpeedTestTransfer::Callbacks callbacks;
    std::int64_t lastTick = 0;
    callbacks.live = [&](double) {
        watch.tick();
        lastTick = net::bootNanoseconds();
    };
    callbacks.finished = [&](std::int64_t t, std::optional<double> r) {
        stopCost = net::BootClock::milliseconds(lastTick, net::bootNanoseconds());
        total = t;
        rate = r;
        loop.quit();
    };
    speedtest::SpeedTestTransfer::Parameters p;
    p.direction = direction;
    p.budget = speedtest::SpeedTest::limitedBudget;
    p.unlimited = !options.limited;
    p.metered = options.limited;

    const std::int64_t wireBefore = wireBytes(options.wire);
    const double cpuBefore = cpuSeconds();
    const auto startedAt = net::bootNanoseconds();
    watch.begin();
    engine.start(p, std::move(callbacks));
    const double startCost = net::BootClock::milliseconds(startedAt, net::bootNanoseconds());
    loop.exec();
    watch.end();
    const double seconds = net::BootClock::seconds(startedAt, net::bootNanoseconds());
    const double cpu = cpuSeconds() - cpuBefore;
    // What was already on its way when the transfer stopped still crosses the link.
    spin(500);
    const std::int64_t wire = wireBytes(options.wire) - wireBefore;
    const auto [tickWorst, tickMean] = watch.tickDeviation();

    std::printf("direction=%s bytes=%lld rate_bps=%.0f seconds=%.3f cpu_s=%.3f wire_bytes=%lld ticks=%zu "
                "tick_dev_max_ms=%.2f tick_dev_mean_ms=%.2f stall_max_ms=%.2f stall_at_s=%.2f start_ms=%.1f stop_ms=%.1f\n",
                direction == speedtest::TransferDirection::download ? "download" : "upload",
                static_cast<long long>(total), rate ? *rate * 8 : -1.0, seconds, cpu,
                static_cast<long long>(wire), watch.ticks(), tickWorst, tickMean, watch.maxGap(), watch.maxGapAt(), startCost, stopCost);
    std::fflush(stdout);
}

void baseline()
{
    ThreadWatch watch;
    watch.begin();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { watch.tick(); });
    tick.start(250);
    spin(8000);
    watch.end();
    const auto [tickWorst, tickMean] = watch.tickDeviation();
    std::printf("direction=none ticks=%zu tick_dev_max_ms=%.2f tick_dev_mean_ms=%.2f stall_max_ms=%.2f\n",
                watch.ticks(), tickWorst, tickMean, watch.maxGap());
    std::fflush(stdout);
}

void wholeRun(const Options& options, const speedtest::HttpEnvironment& http)
{
    QTemporaryDir folder;
    platform::Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    speedtest::SpeedTestHistory history(settings);
    speedtest::SpeedTest::Environment environment;
    environment.endpoints = endpoints();
    environment.http = http;
    environment.history = &history;
    environment.currentNetwork = [] { return QString(); };
    speedtest::SpeedTest model(environment);

    QEventLoop loop;
    const std::int64_t wireBefore = wireBytes(options.wire);
    // The download's count is in bytesUsed by the time the upload starts; its wire bytes include the probes'.
    std::int64_t downloadUsed = 0, downloadWire = 0;
    QObject::connect(&model, &speedtest::SpeedTest::changed, &loop, [&](quint64 fields) {
        if (!(fields & speedtest::SpeedTest::Field::phase)) return;
        if (model.phase().kind == speedtest::SpeedTest::Phase::upload) {
            downloadUsed = model.bytesUsed();
            downloadWire = wireBytes(options.wire) - wireBefore;
        }
        if (!model.phase().isRunning()) loop.quit();
    });
    model.start(speedtest::NetworkTestRoute::international, true);
    loop.exec();
    spin(500);
    const std::int64_t wire = wireBytes(options.wire) - wireBefore;
    std::printf("run=%d bytes_used=%lld download_bps=%.0f upload_bps=%.0f wire_bytes=%lld download_used=%lld "
                "upload_used=%lld download_wire=%lld upload_wire=%lld\n",
                int(model.phase().kind), static_cast<long long>(model.bytesUsed()),
                model.download().value_or(-1) * 8, model.upload().value_or(-1) * 8, static_cast<long long>(wire),
                static_cast<long long>(downloadUsed), static_cast<long long>(model.bytesUsed() - downloadUsed),
                static_cast<long long>(downloadWire), static_cast<long long>(wire - downloadWire));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    net::HttpSession::globalInit();
    QCoreApplication app(argc, argv);
    const Options options = parse(argc, argv);

    std::unique_ptr<speedserver::LoopbackHosts> own;
    auto config = std::make_shared<net::HttpTestConfig>();
    if (options.loopback) {
        own = std::make_unique<speedserver::LoopbackHosts>(hostNames);
        if (!own->valid()) return 1;
        config->caPem = own->caPem();
        // Every name reaches one server, as with --connect.
        const std::string port = std::to_string(own->host("intl.test").port());
        for (const auto& name : hostNames) config->connectTo.push_back(name + ":443:127.0.0.1:" + port);
    } else {
        QFile ca(QString::fromStdString(options.caFile));
        if (!ca.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", options.caFile.c_str());
            return 1;
        }
        config->caPem = ca.readAll().toStdString();
        for (const auto& name : hostNames) config->connectTo.push_back(name + ":443:" + options.connect);
    }
    speedtest::HttpEnvironment http;
    http.test = config;
    http.gate = std::make_shared<net::MeteredGate>();

    if (options.baseline) baseline();
    if (options.run) {
        wholeRun(options, http);
        return 0;
    }
    if (options.direction != "upload") transfer(options, http, speedtest::TransferDirection::download);
    if (options.direction != "download") transfer(options, http, speedtest::TransferDirection::upload);
    return 0;
}
