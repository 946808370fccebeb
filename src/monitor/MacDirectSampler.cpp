#include "monitor/MacDirectSampler.h"

#include <algorithm>

namespace {

constexpr size_t rankedCount = 8;

std::vector<ProcessUsage> topBy(std::vector<ProcessUsage> groups, auto key, const ProcessSource& source)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const ProcessUsage& a, const ProcessUsage& b) { return key(a) > key(b); });
    if (groups.size() > rankedCount) groups.resize(rankedCount);
    return source.finalize ? source.finalize(std::move(groups)) : groups;
}

}  // namespace

struct MacDirectSampler::State {
    DirectReaders readers;
    bool sensorReaderMade = false;
    std::function<std::optional<SensorReading>()> sensorReader;
};

MacDirectSampler::MacDirectSampler(std::shared_ptr<Executor> worker, DirectReaders readers)
    : worker_(std::move(worker)), state_(std::make_shared<State>())
{
    state_->readers = std::move(readers);
}

void MacDirectSampler::readSensors(std::function<void(std::optional<SensorReading>)> done)
{
    worker_->post([state = state_, done = std::move(done)] {
        if (!state->sensorReaderMade) {
            state->sensorReaderMade = true;
            if (state->readers.makeSensorReader) state->sensorReader = state->readers.makeSensorReader();
        }
        done(state->sensorReader ? state->sensorReader() : std::nullopt);
    });
}

void MacDirectSampler::rankProcesses(std::function<void(std::optional<ProcessRanking>)> done)
{
    worker_->post([state = state_, done = std::move(done)] { done(rank(state->readers.processes)); });
}

void MacDirectSampler::readDiskHealth(std::function<void(std::optional<DiskHealth>)> done)
{
    worker_->post([state = state_, done = std::move(done)] {
        done(state->readers.diskHealth ? state->readers.diskHealth() : std::nullopt);
    });
}

void MacDirectSampler::shutdown(QDeadlineTimer deadline)
{
    worker_->shutdown(deadline);
}

std::optional<ProcessRanking> MacDirectSampler::rank(const ProcessSource& source)
{
    if (!source.sample) return std::nullopt;
    std::optional<std::vector<ProcessUsage>> groups = source.sample();
    if (!groups) return std::nullopt;
    ProcessRanking ranking;
    ranking.topByCPU = topBy(*groups, [](const ProcessUsage& g) { return g.cpu; }, source);
    ranking.topByMemory = topBy(std::move(*groups), [](const ProcessUsage& g) { return g.memory; }, source);
    const int64_t total = source.totalCount ? source.totalCount() : 0;
    const int64_t readable = source.readableCount ? source.readableCount() : 0;
    ranking.readableRatio = total > 0 ? double(readable) / double(total) : 0;
    return ranking;
}
