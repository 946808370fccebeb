#include "ProbeReaders.h"

#include "readings/ProcessSampler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {

QJsonObject groupJson(const ProcessUsage& g)
{
    QJsonArray children;
    for (const ChildProcess& c : g.children) {
        children.append(QJsonObject{{"id", c.id}, {"name", c.name}, {"cpu", c.cpu},
                                    {"memory", double(c.memory)}, {"threadCount", double(c.threadCount)}});
    }
    QJsonObject o{{"id", g.id}, {"name", g.name}, {"cpu", g.cpu}, {"memory", double(g.memory)},
                  {"processCount", double(g.processCount)}, {"children", children}};
    if (g.appPath) o.insert("appPath", *g.appPath);
    return o;
}

}  // namespace

// Every group, busiest first and named, with the counts behind the readable ratio.
KESTROVA_PROBE_READER(processes, [](const ProbeContext& c) -> QJsonValue {
    ProcessSampler sampler(c.fs);
    std::optional<std::vector<ProcessUsage>> groups;
    for (int i = 0; i < c.samples; ++i) {
        if (i > 0) c.pause();
        groups = sampler.sample();
    }
    if (!groups) return QJsonValue::Null;
    std::stable_sort(groups->begin(), groups->end(), [](const ProcessUsage& a, const ProcessUsage& b) { return a.cpu > b.cpu; });
    QJsonArray list;
    for (const ProcessUsage& g : sampler.finalize(std::move(*groups))) list.append(groupJson(g));
    return QJsonObject{{"readableCount", double(sampler.readableCount())},
                       {"totalCount", double(sampler.totalCount())},
                       {"readableRatio", sampler.readableRatio()},
                       {"groups", list}};
});
