#include "monitor/MacDirectSampler.h"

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
        done(readingOf(state->sensorReader));
    });
}

void MacDirectSampler::rankProcesses(std::function<void(std::optional<ProcessRanking>)> done)
{
    worker_->post([state = state_, done = std::move(done)] {
        done(readingOf(state->readers.rankProcesses));
    });
}

void MacDirectSampler::readDiskHealth(std::function<void(std::optional<DiskHealth>)> done)
{
    worker_->post([state = state_, done = std::move(done)] {
        done(readingOf(state->readers.diskHealth));
    });
}

void MacDirectSampler::shutdown(QDeadlineTimer deadline)
{
    worker_->shutdown(deadline);
}
