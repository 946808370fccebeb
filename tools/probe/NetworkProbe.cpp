#include "ProbeReaders.h"

#include "readings/NetworkSampler.h"

#include <QJsonObject>

// The reading's fields (none on a first sample) plus the bucket of every interface, so a machine's
// mapping can be checked at a glance.
KESTROVA_PROBE_READER(network, [](const ProbeContext& c) -> QJsonValue {
    QJsonObject interfaces;
    for (const auto& name : c.fs.list("/sys/class/net")) {
        auto bucket = NetworkSampler::interfaceBucket(c.fs, name);
        interfaces.insert(QString::fromStdString(name),
                          !bucket ? "ignored" : *bucket == InterfaceBucket::wifi ? "wifi" : "cellular");
    }
    NetworkSampler sampler(c.fs);
    std::optional<NetworkReading> reading;
    for (int i = 0; i < c.samples; ++i) {
        if (i > 0) c.pause();
        reading = sampler.sample();
    }
    QJsonObject out;
    if (reading) {
        out.insert("wifiDown", reading->wifiDown);
        out.insert("wifiUp", reading->wifiUp);
        out.insert("cellularDown", reading->cellularDown);
        out.insert("cellularUp", reading->cellularUp);
        out.insert("wifiTotal", double(reading->wifiTotal));
        out.insert("cellularTotal", double(reading->cellularTotal));
    }
    out.insert("interfaces", interfaces);
    return out;
});
