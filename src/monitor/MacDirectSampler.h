#pragma once

#include "monitor/Executors.h"
#include "monitor/MonitorReaders.h"

#include <QDeadlineTimer>

#include <functional>
#include <memory>
#include <optional>

// The monitor's serial background worker. It owns the sensor reader (made on the first sensor
// request and kept, also when it could not open the sensors) and the process sampler; only jobs on
// the worker touch them, so no two threads ever use them at once. Each request calls `done` on the
// worker with its result.
class MacDirectSampler {
public:
    MacDirectSampler(std::shared_ptr<Executor> worker, DirectReaders readers);

    void readSensors(std::function<void(std::optional<SensorReading>)> done);
    void rankProcesses(std::function<void(std::optional<ProcessRanking>)> done);
    void readDiskHealth(std::function<void(std::optional<DiskHealth>)> done);

    void shutdown(QDeadlineTimer deadline);

private:
    struct State;
    std::shared_ptr<Executor> worker_;
    std::shared_ptr<State> state_;
};
