#include "ProbeReaders.h"

#include "readings/CPUSampler.h"

#include <QJsonArray>
#include <QJsonObject>

// The first sample only primes the counters, so a reading needs --samples 2 or more.
KESTROVA_PROBE_READER(cpu, [](const ProbeContext& c) -> QJsonValue {
    CPUSampler sampler(c.fs);
    std::optional<CPUReading> r;
    for (int i = 0; i < c.samples; ++i) {
        if (i > 0) c.pause();
        r = sampler.sample();
    }
    if (!r) return QJsonValue::Null;
    QJsonArray perCore;
    for (double v : r->perCore) perCore.append(v);
    return QJsonObject{{"total", r->total}, {"user", r->user}, {"system", r->system}, {"perCore", perCore}};
});
