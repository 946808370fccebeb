#pragma once

#include "ui/cards/ProcessRankingModel.h"
#include "ui/cards/ThreadLoop.h"
#include "ui/kit/MetricCard.h"

#include <QMap>
#include <QSet>
#include <functional>
#include <memory>

class Executor;
class MacMonitor;
class QProgressBar;

namespace ui {
class ElidedLabel;
class InfoRow;
class TextLabel;
}

namespace ui::cards {

class DisclosureChevron;
class ProcessRow;
class SortChip;

// One process's threads, read in the background now and every 2 s while the list is shown.
class ThreadListView : public QWidget {
    Q_OBJECT
public:
    ThreadListView(int32_t pid, ThreadLoop::Reader reader, std::shared_ptr<Executor> executor, QWidget* parent = nullptr);
    const ThreadListModel& model() const { return model_; }
    ThreadLoop& loop() { return *loop_; }

private:
    void show(const ThreadListModel& model);
    // Writes a refreshed list into the rows already shown; false when the rows differ in number.
    bool refreshInPlace(const ThreadListModel& model);

    ThreadLoop* loop_;
    ThreadListModel model_;
    struct Row {
        QWidget* dot;
        ElidedLabel* name;
        TextLabel* value;
    };
    TextLabel* header_ = nullptr;
    TextLabel* remainder_ = nullptr;
    std::vector<Row> rows_;
};

// "占用排行": the program's own use, then the applications using the most CPU or memory, each
// opening to its processes and each process to its threads, and a button for the desktop's process
// viewer.
class ProcessRankingCard : public MetricCard {
    Q_OBJECT
public:
    struct Options {
        ThreadLoop::Reader readThreads;      // default: the process sampler's thread read
        std::shared_ptr<Executor> executor;  // where thread reads run; default: a pool of the card
        std::function<void()> openViewer;    // default: the desktop's process viewer
    };
    explicit ProcessRankingCard(MacMonitor& monitor, QWidget* parent = nullptr);
    ProcessRankingCard(MacMonitor& monitor, Options options, QWidget* parent = nullptr);
    ~ProcessRankingCard() override;

    bool sortByMemory() const { return sortByMemory_; }
    void setSortByMemory(bool byMemory);
    void toggleApp(const QString& id);
    void toggleProcess(int32_t pid);
    const QSet<QString>& expandedApps() const { return expandedApps_; }
    const QSet<int32_t>& expandedProcesses() const { return expandedProcesses_; }

    // The shown thread list of a process, if any.
    ThreadListView* threadList(int32_t pid) const;

private:
    void refreshOwn();
    void refreshRanking();

    MacMonitor& monitor_;
    Options options_;
    bool sortByMemory_ = false;
    QSet<QString> expandedApps_;
    QSet<int32_t> expandedProcesses_;

    InfoRow* ownCPU_ = nullptr;
    InfoRow* ownMemory_ = nullptr;
    SortChip* byCPU_ = nullptr;
    SortChip* byMemory_ = nullptr;
    QWidget* ranking_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QMap<QString, class AppEntry*> entries_;
};

}  // namespace ui::cards
