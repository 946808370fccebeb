#include "monitor/MacDirectSampler.h"

#include <gtest/gtest.h>

namespace {

ProcessUsage group(const char* id, double cpu, uint64_t memory)
{
    ProcessUsage g;
    g.id = QString::fromLatin1(id);
    g.cpu = cpu;
    g.memory = memory;
    return g;
}

QStringList ids(const std::vector<ProcessUsage>& groups)
{
    QStringList out;
    for (const ProcessUsage& g : groups) out << g.id + (g.name.isEmpty() ? QString() : QStringLiteral("*"));
    return out;
}

}  // namespace

TEST(DirectSampler, RankingSortsStablyKeepsEightAndNamesOnlyThose)
{
    std::vector<ProcessUsage> groups;
    // Ten groups; b, c and d tie on CPU, e and f on memory.
    using Row = std::tuple<const char*, double, int>;
    const std::vector<Row> rows = {{"a", 0.1, 10}, {"b", 0.5, 20}, {"c", 0.5, 30}, {"d", 0.5, 1}, {"e", 0.0, 90},
                                   {"f", 0.2, 90}, {"g", 0.05, 5}, {"h", 0.3, 6},  {"i", 0.01, 7}, {"j", 0.02, 8}};
    for (const auto& [id, cpu, memory] : rows)
        groups.push_back(group(id, cpu, uint64_t(memory)));

    std::vector<size_t> finalized;
    ProcessSource source;
    source.sample = [&] { return std::optional(groups); };
    source.finalize = [&](std::vector<ProcessUsage> g) {
        finalized.push_back(g.size());
        for (ProcessUsage& u : g) u.name = u.id.toUpper();
        return g;
    };
    source.readableCount = [] { return int64_t(30); };
    source.totalCount = [] { return int64_t(40); };

    const auto ranking = MacDirectSampler::rank(source);
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ids(ranking->topByCPU), QStringList({"b*", "c*", "d*", "h*", "f*", "a*", "g*", "j*"}));
    EXPECT_EQ(ids(ranking->topByMemory), QStringList({"e*", "f*", "c*", "b*", "a*", "j*", "i*", "h*"}));
    EXPECT_EQ(finalized, (std::vector<size_t>{8, 8}));
    EXPECT_DOUBLE_EQ(ranking->readableRatio, 0.75);
}

TEST(DirectSampler, RankingEdgeCases)
{
    ProcessSource source;
    EXPECT_FALSE(MacDirectSampler::rank(source));  // no sampler wired
    source.sample = [] { return std::optional<std::vector<ProcessUsage>>(); };
    EXPECT_FALSE(MacDirectSampler::rank(source));  // the first sample gives nothing

    source.sample = [] { return std::optional(std::vector<ProcessUsage>{group("x", 1, 1)}); };
    source.totalCount = [] { return int64_t(0); };
    source.readableCount = [] { return int64_t(0); };
    const auto ranking = MacDirectSampler::rank(source);
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->readableRatio, 0);
    EXPECT_EQ(ranking->topByCPU.size(), 1u);
}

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
    readers.processes.sample = [&] {
        order.push_back("processes");
        return std::optional<std::vector<ProcessUsage>>();
    };
    MacDirectSampler sampler(worker, readers);
    sampler.readDiskHealth([](auto) {});
    sampler.rankProcesses([](auto) {});
    sampler.readSensors([&](auto r) { order.push_back(r ? "sensors" : "no sensors"); });
    worker->runAll();
    EXPECT_EQ(order, (std::vector<std::string>{"smart", "processes", "no sensors"}));
}
