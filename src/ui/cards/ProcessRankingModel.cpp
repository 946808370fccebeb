/*
 * Turns process, thread and own-use readings into the texts, tones, fractions and flags the card
 * shows; no widgets are touched here. Member lists stop at 15 rows and thread lists at 20, each
 * with a remainder line for the rest.
 */
#include "ui/cards/ProcessRankingModel.h"

#include "monitor/Formatters.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"
#include "readings/Plausible.h"

#include <algorithm>

namespace ui::cards {

namespace {

constexpr size_t listedMembers = 15;
constexpr size_t listedThreads = 20;
// A thread counts as active from 0.001 of a core.
constexpr double activeThread = 0.001;

}  // namespace

QString memoryText(uint64_t bytes) { return platform::byteCountText(bytes, platform::ByteCountStyle::Memory); }

// Examples: 1.2 gives red, 0.3 green, 0.6 yellow, and 0.9 red. Exactly 1 is not above 1, so it
// falls through to the final red.
Tone cpuTint(double cpu)
{
    if (cpu > 1) return Tone::red;
    if (cpu < 0.5) return Tone::green;
    if (cpu < 0.8) return Tone::yellow;
    return Tone::red;
}

double processBarWidth(double available, double fraction)
{
    // Clamps the share to 0–1. A NaN fraction fails both comparisons and becomes 0. Example:
    // available 200 with fraction 0.005 gives 1, raised to 2.
    double share = fraction > 1 ? 1.0 : fraction > 0 ? fraction : 0.0;
    return std::max(2.0, available * share);
}

ProcessRowModel processRowModel(const ProcessUsage& item, bool sortByMemory, double scale)
{
    ProcessRowModel row;
    row.id = item.id;
    row.name = item.name;
    if (item.processCount > 1) row.badge = QString::number(item.processCount) + L(" 个进程");
    row.appPath = item.appPath;
    if (sortByMemory) {
        row.value = memoryText(item.memory);
        row.fraction = double(item.memory) / scale;
        row.tint = Tone::purple;
    } else {
        row.value = percentText(item.cpu, 0);
        row.fraction = item.cpu / scale;
        row.tint = cpuTint(item.cpu);
    }
    return row;
}

RankingModel rankingModel(const std::vector<ProcessUsage>& list, bool sortByMemory, const QSet<QString>& expandedApps)
{
    RankingModel m;
    if (list.empty()) {
        m.placeholder = true;
        return m;
    }
    // CPU bars are measured against one full core until something uses more.
    double scale = 1.0;
    // The scale is the largest value but never below 1. Example: CPU 0.4 and 0.2 keep the scale at
    // 1, giving bars 0.4 and 0.2. CPU 2.5 and 0.5 give a scale of 2.5 and bars 1 and 0.2.
    for (const ProcessUsage& p : list) scale = std::max(scale, sortByMemory ? double(p.memory) : p.cpu);
    for (const ProcessUsage& p : list) {
        ProcessRowModel row = processRowModel(p, sortByMemory, scale);
        row.expanded = expandedApps.contains(p.id);
        m.rows.push_back(std::move(row));
    }
    return m;
}

MembersModel membersModel(const ProcessUsage& group, bool sortByMemory, const QSet<int32_t>& expandedProcesses)
{
    MembersModel m;
    // All threads of the machine stay within the kernel's limit; a sum beyond it is not shown.
    std::optional<int64_t> threads = 0;
    // The sum is carried as an optional through checkedAdd; an absent or out-of-range total is
    // shown as "--".
    for (const ChildProcess& c : group.children) threads = readings::checkedAdd<int64_t>(threads, c.threadCount);
    if (threads && (*threads < 0 || *threads > readings::mostThreads)) threads.reset();
    m.header = QString::number(group.processCount) + L(" 个进程 · ") + (threads ? QString::number(*threads) : QStringLiteral("--")) +
               L(" 个线程");

    std::vector<const ChildProcess*> sorted;
    sorted.reserve(group.children.size());
    for (const ChildProcess& c : group.children) sorted.push_back(&c);
    // The stable sort keeps the input order among children with equal values.
    std::stable_sort(sorted.begin(), sorted.end(), [sortByMemory](const ChildProcess* a, const ChildProcess* b) {
        return sortByMemory ? a->memory > b->memory : a->cpu > b->cpu;
    });
    for (size_t i = 0; i < sorted.size() && i < listedMembers; ++i) {
        const ChildProcess& c = *sorted[i];
        m.members.push_back({c.id, c.name,
                             L("PID ") + QString::number(c.id) + L(" · ") + QString::number(c.threadCount) + L(" 线程"),
                             percentText(c.cpu, 1), memoryText(c.memory), expandedProcesses.contains(c.id)});
    }
    // Example: 18 children give 15 rows and a remainder line counting 3.
    if (sorted.size() > listedMembers)
        m.remainder = L("还有 ") + QString::number(sorted.size() - listedMembers) + L(" 个进程占用很小，没有列出");
    return m;
}

ThreadListModel threadListModel(bool loaded, const std::vector<ThreadUsage>& threads)
{
    ThreadListModel m;
    // Not loaded returns the default model, whose state is loading.
    if (!loaded) return m;
    if (threads.empty()) {
        m.state = ThreadListModel::State::empty;
        m.emptyText = L("读不到这个进程的线程（可能已经退出，或属于系统）");
        return m;
    }
    m.state = ThreadListModel::State::list;
    size_t active = 0;
    // Active threads are counted over all threads, not just the 20 listed; the rows keep the order
    // in which the threads arrive.
    for (const ThreadUsage& t : threads) active += t.cpu >= activeThread ? 1 : 0;
    m.header = QString::number(threads.size()) + L(" 个线程，") + QString::number(active) + L(" 个最近有占用");
    for (size_t i = 0; i < threads.size() && i < listedThreads; ++i) {
        const ThreadUsage& t = threads[i];
        ThreadRowModel row;
        row.id = t.id;
        row.unnamed = t.name.isEmpty();
        row.name = row.unnamed ? L("未命名线程") : t.name;
        row.active = t.cpu >= activeThread;
        row.value = percentText(t.cpu, 1);
        row.hot = t.cpu > 0.5;
        m.rows.push_back(std::move(row));
    }
    if (threads.size() > listedThreads)
        m.remainder = L("其余 ") + QString::number(threads.size() - listedThreads) + L(" 个线程几乎没有占用");
    return m;
}

OwnUsageModel ownUsageModel(std::optional<double> ownCPU, const std::optional<MemoryReading>& memory)
{
    OwnUsageModel m;
    // Each text exists only while its reading does.
    if (ownCPU) m.cpu = percentText(*ownCPU, 1);
    if (memory) m.memory = memoryText(memory->appFootprint);
    return m;
}

}  // namespace ui::cards
