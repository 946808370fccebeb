// kestrova-probe [--root DIR] [--samples N] [--interval MS] [--watch] READER...
// Prints one JSON object with one member per reader, so the readings can be checked on a machine.
#include "ProbeReaders.h"

#include "platform/Quiet.h"
#include "readings/linux/Nvml.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstdio>
#include <string>
#include <vector>

void ProbeContext::pause() const { QThread::msleep(unsigned(intervalMs)); }

std::map<std::string, ProbeReader>& probeReaders()
{
    static std::map<std::string, ProbeReader> readers;
    return readers;
}

std::shared_ptr<linuxsys::gpuload::Nvml> probeNvml()
{
    const QByteArray path = qgetenv("KESTROVA_PROBE_NVML");
    return std::make_shared<linuxsys::gpuload::Nvml>(path.isEmpty() ? std::string("libnvidia-ml.so.1") : path.toStdString());
}

namespace {

void usage(FILE* out)
{
    std::fprintf(out, "usage: kestrova-probe [--root DIR] [--samples N] [--interval MS] [--watch] READER...\n"
                      "  --root DIR      read /proc, /sys, /dev, /etc under DIR (a fixture tree)\n"
                      "  --samples N     read samplers N times and print the last reading (default 1)\n"
                      "  --interval MS   time between samples (default 1000)\n"
                      "  --watch         print the readings again every interval until stopped\n"
                      "readers:");
    for (const auto& [name, reader] : probeReaders()) std::fprintf(out, " %s", name.c_str());
    std::fprintf(out, " all\n");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::installQuietMessageHandler();

    std::string root = "/";
    int samples = 1, interval = 1000;
    bool watch = false, wantAll = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) { usage(stderr); std::exit(2); }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") { usage(stdout); return 0; }
        else if (a == "--root") root = next();
        else if (a == "--samples") samples = std::max(1, std::atoi(next().c_str()));
        else if (a == "--interval") interval = std::max(0, std::atoi(next().c_str()));
        else if (a == "--watch") watch = true;
        else if (a == "all") { wantAll = true; for (const auto& [name, reader] : probeReaders()) names.push_back(name); }
        else if (probeReaders().count(a)) names.push_back(a);
        else {
            std::fprintf(stderr, "kestrova-probe: unknown reader or option '%s'\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (names.empty() && !wantAll) { usage(stderr); return 2; }

    ProbeContext ctx{platform::SysFs(root), samples, interval, root == "/"};
    do {
        QJsonObject out;
        for (const auto& name : names) {
            QJsonValue v = probeReaders()[name](ctx);
            out.insert(QString::fromStdString(name), v.isUndefined() ? QJsonValue(QJsonValue::Null) : v);
        }
        std::fputs(QJsonDocument(out).toJson(QJsonDocument::Indented).constData(), stdout);
        std::fflush(stdout);
        if (watch) ctx.pause();
    } while (watch);
    return 0;
}
