// kestrova-probe [--root DIR] [--samples N] [--interval MS] [--watch] READER...
// Prints one JSON object with one member per reader, so the readings can be checked on a machine.
#include "ProbeReaders.h"
#include "ToolArguments.h"

#include "platform/Quiet.h"
#include "readings/linux/Nvml.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstdint>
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

std::string usage()
{
    std::string text = "usage: kestrova-probe [--root DIR] [--samples N] [--interval MS] [--watch] READER...\n"
                       "  --root DIR      read /proc, /sys, /dev, /etc under DIR (a fixture tree)\n"
                       "  --samples N     read samplers N times and print the last reading (default 1)\n"
                       "  --interval MS   time between samples (default 1000)\n"
                       "  --watch         print the readings again every interval until stopped\n"
                       "readers:";
    for (const auto& [name, reader] : probeReaders()) text += " " + name;
    return text + " all\n";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::installQuietMessageHandler();

    std::string root = "/";
    int samples = 1, interval = 1000;
    bool watch = false;
    const std::vector<std::string> operands =
        toolargs::parse(argc, argv,
                        {toolargs::inputFolder("--root", root), toolargs::number("--samples", samples, 1),
                         toolargs::number("--interval", interval, 0), toolargs::flag("--watch", watch)},
                        usage(), SIZE_MAX);
    std::vector<std::string> names;
    for (const std::string& a : operands) {
        if (a == "all") {
            for (const auto& [name, reader] : probeReaders()) names.push_back(name);
        } else if (probeReaders().count(a)) {
            names.push_back(a);
        } else {
            toolargs::refuse("no reader is named " + a, usage());
        }
    }
    if (names.empty()) toolargs::refuse("name a reader, or all", usage());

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
