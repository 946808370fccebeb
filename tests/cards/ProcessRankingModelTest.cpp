#include "ui/cards/ProcessRankingModel.h"

#include <gtest/gtest.h>

using namespace ui::cards;

namespace {

ProcessUsage group(const char* name, double cpu, uint64_t memory, int64_t processes = 1)
{
    ProcessUsage p;
    p.id = QStringLiteral("pid:") + QString::fromUtf8(name);
    p.name = QString::fromUtf8(name);
    p.cpu = cpu;
    p.memory = memory;
    p.processCount = processes;
    return p;
}

ProcessUsage withMembers(int count)
{
    ProcessUsage g = group("chrome", 1.0, 1 << 30, count);
    for (int i = 0; i < count; ++i) g.children.push_back({1000 + i, QStringLiteral("chrome"), 0.01 * i, uint64_t(i) << 20, 3});
    return g;
}

std::vector<ThreadUsage> threadsOf(int count, double cpu = 0.0)
{
    std::vector<ThreadUsage> t;
    for (int i = 0; i < count; ++i) t.push_back({uint64_t(100 + i), QStringLiteral("worker"), cpu, false});
    return t;
}

TEST(ProcessRankingModel, EmptyListIsThePlaceholder)
{
    EXPECT_TRUE(rankingModel({}, false, {}).placeholder);
    EXPECT_TRUE(rankingModel({}, true, {}).placeholder);
}

TEST(ProcessRankingModel, CpuBarsAgainstOneCoreUntilSomethingUsesMore)
{
    RankingModel m = rankingModel({group("a", 0.3, 0)}, false, {});
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(m.rows[0].fraction, 0.3);
    EXPECT_EQ(m.rows[0].value, QStringLiteral("30%"));
    EXPECT_EQ(m.rows[0].tint, Tone::green);

    m = rankingModel({group("a", 2.5, 0), group("b", 0.5, 0)}, false, {});
    EXPECT_DOUBLE_EQ(m.rows[0].fraction, 1.0);
    EXPECT_EQ(m.rows[0].value, QStringLiteral("250%"));
    EXPECT_EQ(m.rows[0].tint, Tone::red);
    EXPECT_DOUBLE_EQ(m.rows[1].fraction, 0.2);
}

TEST(ProcessRankingModel, CpuTints)
{
    const std::pair<double, Tone> cases[] = {{0.0, Tone::green}, {0.49, Tone::green}, {0.5, Tone::yellow},
                                             {0.79, Tone::yellow}, {0.8, Tone::red}, {1.0, Tone::red},
                                             {1.01, Tone::red}};
    for (const auto& [cpu, tone] : cases) EXPECT_EQ(cpuTint(cpu), tone) << cpu;
}

TEST(ProcessRankingModel, MemoryValuesAndBars)
{
    RankingModel m = rankingModel({group("big", 0, 2ull << 30), group("none", 0, 0)}, true, {});
    EXPECT_EQ(m.rows[0].value, QStringLiteral("2 GB"));
    EXPECT_EQ(m.rows[0].tint, Tone::purple);
    EXPECT_DOUBLE_EQ(m.rows[0].fraction, 1.0);
    EXPECT_EQ(m.rows[1].value, QStringLiteral("0 KB"));
    EXPECT_DOUBLE_EQ(m.rows[1].fraction, 0.0);
    EXPECT_EQ(m.rows[1].tint, Tone::purple);
    // A list of nothing but zeros divides by 1, not by 0.
    EXPECT_DOUBLE_EQ(rankingModel({group("none", 0, 0)}, true, {}).rows[0].fraction, 0.0);
}

TEST(ProcessRankingModel, BarWidth)
{
    EXPECT_DOUBLE_EQ(processBarWidth(200, 0.0), 2.0);
    EXPECT_DOUBLE_EQ(processBarWidth(200, 0.005), 2.0);
    EXPECT_DOUBLE_EQ(processBarWidth(200, 0.3), 60.0);
    EXPECT_DOUBLE_EQ(processBarWidth(200, 2.5), 200.0);
    EXPECT_DOUBLE_EQ(processBarWidth(200, std::nan("")), 2.0);
}

TEST(ProcessRankingModel, CountBadgeOnlyForSeveralProcesses)
{
    RankingModel m = rankingModel({group("one", 0.1, 1, 1), group("two", 0.1, 1, 2)}, false, {});
    EXPECT_EQ(m.rows[0].badge, std::nullopt);
    EXPECT_EQ(m.rows[1].badge, QStringLiteral("2 个进程"));
}

TEST(ProcessRankingModel, ExpansionFollowsTheIdAcrossSorts)
{
    ProcessUsage a = group("a", 0.9, 10), b = group("b", 0.1, 1000);
    QSet<QString> expanded{b.id, QStringLiteral("pid:gone")};
    RankingModel byCpu = rankingModel({a, b}, false, expanded);
    RankingModel byMemory = rankingModel({b, a}, true, expanded);
    EXPECT_FALSE(byCpu.rows[0].expanded);
    EXPECT_TRUE(byCpu.rows[1].expanded);
    EXPECT_TRUE(byMemory.rows[0].expanded);
    EXPECT_EQ(byMemory.rows[0].id, b.id);
}

TEST(ProcessRankingModel, MembersCappedAtFifteen)
{
    MembersModel m15 = membersModel(withMembers(15), false, {});
    EXPECT_EQ(m15.members.size(), 15u);
    EXPECT_EQ(m15.remainder, std::nullopt);
    EXPECT_EQ(m15.header, QStringLiteral("15 个进程 · 45 个线程"));

    MembersModel m16 = membersModel(withMembers(16), false, {});
    EXPECT_EQ(m16.members.size(), 15u);
    EXPECT_EQ(m16.remainder, QStringLiteral("还有 1 个进程占用很小，没有列出"));
    // The header counts the threads of every member, listed or not.
    EXPECT_EQ(m16.header, QStringLiteral("16 个进程 · 48 个线程"));
}

// The whole machine holds no more threads than the kernel's limit, so neither can a group: a sum
// beyond it is shown as not read, never wrapped.
TEST(ProcessRankingModel, GroupThreadSumBeyondTheKernelLimitIsNotShown)
{
    const int64_t limit = 0x3fffffff;
    const struct {
        std::vector<int64_t> threads;
        const char* header;
    } rows[] = {
        {{limit}, "1 个进程 · 1073741823 个线程"},
        {{limit - 1, 1}, "2 个进程 · 1073741823 个线程"},
        {{limit, 1}, "2 个进程 · -- 个线程"},
        {{limit, limit}, "2 个进程 · -- 个线程"},
        {{INT64_MAX, INT64_MAX}, "2 个进程 · -- 个线程"},  // would wrap
        {{-1}, "1 个进程 · -- 个线程"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.header);
        ProcessUsage g = group("many", 0, 0, int64_t(row.threads.size()));
        for (int64_t t : row.threads) g.children.push_back({1, QStringLiteral("many"), 0, 0, t});
        EXPECT_EQ(membersModel(g, false, {}).header, QString::fromUtf8(row.header));
    }
}

TEST(ProcessRankingModel, MembersSortStablyByTheActiveKey)
{
    ProcessUsage g = group("app", 1, 1, 4);
    g.children = {{1, QStringLiteral("a"), 0.2, 300, 1}, {2, QStringLiteral("b"), 0.5, 100, 2},
                  {3, QStringLiteral("c"), 0.2, 300, 3}, {4, QStringLiteral("d"), 0.0, 900, 4}};
    auto pids = [](const MembersModel& m) {
        std::vector<int32_t> p;
        for (const auto& r : m.members) p.push_back(r.pid);
        return p;
    };
    EXPECT_EQ(pids(membersModel(g, false, {})), (std::vector<int32_t>{2, 1, 3, 4}));
    EXPECT_EQ(pids(membersModel(g, true, {})), (std::vector<int32_t>{4, 1, 3, 2}));
    MembersModel m = membersModel(g, false, {3});
    EXPECT_EQ(m.members[0], (MemberRowModel{2, QStringLiteral("b"), QStringLiteral("PID 2 · 2 线程"),
                                            QStringLiteral("50.0%"), QStringLiteral("100 字节"), false}));
    EXPECT_TRUE(m.members[2].expanded);
}

TEST(ProcessRankingModel, ThreadListStates)
{
    EXPECT_EQ(threadListModel(false, threadsOf(3)).state, ThreadListModel::State::loading);
    ThreadListModel empty = threadListModel(true, {});
    EXPECT_EQ(empty.state, ThreadListModel::State::empty);
    EXPECT_EQ(empty.emptyText, QStringLiteral("读不到这个进程的线程（可能已经退出，或属于系统）"));
}

TEST(ProcessRankingModel, ThreadsCappedAtTwenty)
{
    ThreadListModel t20 = threadListModel(true, threadsOf(20, 0.01));
    EXPECT_EQ(t20.rows.size(), 20u);
    EXPECT_EQ(t20.remainder, std::nullopt);
    EXPECT_EQ(t20.header, QStringLiteral("20 个线程，20 个最近有占用"));
    ThreadListModel t21 = threadListModel(true, threadsOf(21, 0.01));
    EXPECT_EQ(t21.rows.size(), 20u);
    EXPECT_EQ(t21.remainder, QStringLiteral("其余 1 个线程几乎没有占用"));
    EXPECT_EQ(t21.header, QStringLiteral("21 个线程，21 个最近有占用"));
}

TEST(ProcessRankingModel, ThreadRows)
{
    std::vector<ThreadUsage> threads = {{1, QStringLiteral("render"), 0.6, true}, {2, QString(), 0.001, false},
                                        {3, QStringLiteral("idle"), 0.0009, false}};
    ThreadListModel m = threadListModel(true, threads);
    EXPECT_EQ(m.header, QStringLiteral("3 个线程，2 个最近有占用"));
    EXPECT_EQ(m.rows[0], (ThreadRowModel{1, QStringLiteral("render"), false, true, QStringLiteral("60.0%"), true}));
    EXPECT_EQ(m.rows[1], (ThreadRowModel{2, QStringLiteral("未命名线程"), true, true, QStringLiteral("0.1%"), false}));
    EXPECT_EQ(m.rows[2], (ThreadRowModel{3, QStringLiteral("idle"), false, false, QStringLiteral("0.1%"), false}));
}

TEST(ProcessRankingModel, OwnUsage)
{
    EXPECT_EQ(ownUsageModel(std::nullopt, std::nullopt), OwnUsageModel{});
    MemoryReading mem;
    mem.appFootprint = 0;
    OwnUsageModel m = ownUsageModel(0.0123, mem);
    EXPECT_EQ(m.cpu, QStringLiteral("1.2%"));
    EXPECT_EQ(m.memory, QStringLiteral("0 KB"));
    mem.appFootprint = 150ull << 20;
    EXPECT_EQ(ownUsageModel(std::nullopt, mem).memory, QStringLiteral("150 MB"));
}

}  // namespace
