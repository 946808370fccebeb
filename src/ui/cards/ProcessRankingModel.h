#pragma once

#include "ui/cards/CardModel.h"

#include "readings/MemoryReading.h"
#include "readings/ProcessSampler.h"

#include <QSet>
#include <optional>
#include <vector>

namespace ui::cards {

// "0 KB" for nothing, else the byte count in steps of 1024.
QString memoryText(uint64_t bytes);

// By CPU: red above one core, else green below 0.5, yellow below 0.8, red from 0.8.
Tone cpuTint(double cpu);

// What one application row shows.
struct ProcessRowModel {
    QString id;
    QString name;
    std::optional<QString> badge;  // "N 个进程" for groups of more than one process
    QString value;
    double fraction = 0;
    Tone tint = Tone::green;
    std::optional<QString> appPath;
    bool expanded = false;

    bool operator==(const ProcessRowModel&) const = default;
};

// The bar's width in a row `available` wide: the share `fraction`, full beyond 1, never under 2.
double processBarWidth(double available, double fraction);

// The ranking of the active sort; `placeholder` while the list is still empty.
struct RankingModel {
    bool placeholder = false;
    std::vector<ProcessRowModel> rows;

    bool operator==(const RankingModel&) const = default;
};

RankingModel rankingModel(const std::vector<ProcessUsage>& list, bool sortByMemory, const QSet<QString>& expandedApps);
// A row outside the card's ranking (the panel's top three): same value, tint and bar.
ProcessRowModel processRowModel(const ProcessUsage& item, bool sortByMemory, double scale);

struct MemberRowModel {
    int32_t pid = 0;
    QString name;
    QString detail;  // "PID p · t 线程"
    QString cpu;
    QString memory;
    bool expanded = false;

    bool operator==(const MemberRowModel&) const = default;
};

struct MembersModel {
    QString header;
    std::vector<MemberRowModel> members;  // at most 15, by the active key, highest first (stable)
    std::optional<QString> remainder;

    bool operator==(const MembersModel&) const = default;
};

MembersModel membersModel(const ProcessUsage& group, bool sortByMemory, const QSet<int32_t>& expandedProcesses);

struct ThreadRowModel {
    uint64_t id = 0;
    QString name;   // "未命名线程" for a thread without one
    bool unnamed = false;
    bool active = false;  // used the CPU lately (≥ 0.001 of a core)
    QString value;
    bool hot = false;     // above half a core

    bool operator==(const ThreadRowModel&) const = default;
};

struct ThreadListModel {
    enum class State { loading, empty, list };
    State state = State::loading;
    QString emptyText;
    QString header;
    std::vector<ThreadRowModel> rows;  // at most 20
    std::optional<QString> remainder;

    bool operator==(const ThreadListModel&) const = default;
};

ThreadListModel threadListModel(bool loaded, const std::vector<ThreadUsage>& threads);

// The program's own use, each row only while its reading exists.
struct OwnUsageModel {
    std::optional<QString> cpu;
    std::optional<QString> memory;

    bool operator==(const OwnUsageModel&) const = default;
};

OwnUsageModel ownUsageModel(std::optional<double> ownCPU, const std::optional<MemoryReading>& memory);

}  // namespace ui::cards
