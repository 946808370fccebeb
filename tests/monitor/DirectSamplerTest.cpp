#include "monitor/MacDirectSampler.h"
#include "testing/ManualExecutor.h"

#include <gtest/gtest.h>

TEST(DirectSampler, SensorReaderIsMadeOnTheWorkerOnceAndKept)
{
    auto worker = std::make_shared<ManualExecutor>();
    int made = 0, reads = 0;
    DirectReaders readers;
    readers.makeSensorReader = [&] {
        ++made;
        return std::function<std::optional<SensorReading>()>([&] {
            ++reads;
            return std::optional(SensorReading{});
        });
    };
    MacDirectSampler sampler(worker, readers);
    std::vector<bool> results;
    auto done = [&](std::optional<SensorReading> r) { results.push_back(r.has_value()); };
    sampler.readSensors(done);
    sampler.readSensors(done);
    EXPECT_EQ(made, 0);  // nothing happens off the worker
    worker->runAll();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

TEST(DirectSampler, RequestsRunInOrderOnTheWorker)
{
    auto worker = std::make_shared<ManualExecutor>();
    std::vector<std::string> order;
    DirectReaders readers;
    readers.diskHealth = [&] {
        order.push_back("smart");
        return std::optional<DiskHealth>();
    };
    readers.rankProcesses = [&] {
        order.push_back("processes");
        return std::optional<ProcessRanking>();
    };
    MacDirectSampler sampler(worker, readers);
    sampler.readDiskHealth([](auto) {});
    sampler.rankProcesses([](auto) {});
    sampler.readSensors([&](auto r) { order.push_back(r ? "sensors" : "no sensors"); });
    worker->runAll();
    EXPECT_EQ(order, (std::vector<std::string>{"smart", "processes", "no sensors"}));
}
