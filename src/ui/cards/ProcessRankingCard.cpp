/*
 * Builds the process ranking card's widgets from the pure model functions (rankingModel,
 * membersModel, threadListModel, ownUsageModel) and maps each model onto widgets. Application
 * entries are kept by id and member entries by pid, so rows survive refreshes. MacMonitor::changed
 * drives refreshOwn and refreshRanking. A click on a row never changes that row directly: it calls
 * toggleApp or toggleProcess on the card, which flips the expanded sets and rebuilds the ranking.
 * The expanded state then passes down through AppEntry, MembersPanel and MemberEntry to
 * ThreadListView, whose ThreadLoop reads threads on the executor and emits updated.
 */
#include "ui/cards/ProcessRankingCard.h"

#include "monitor/Executors.h"
#include "monitor/MacMonitor.h"
#include "platform/Text.h"
#include "ui/SystemToolLauncher.h"
#include "ui/cards/CardWidgets.h"
#include "ui/cards/ProcessRow.h"
#include "ui/kit/Dot.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/PlaceholderText.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui::cards {

namespace {

// Constructing the layout with `w` installs it as w's layout, so callers can later get it back
// through layout() and cast it to QVBoxLayout.
QVBoxLayout* stackOf(QWidget* w, int spacing, int margin = 0)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

// Puts `widgets` into `layout` in this order after its first `skip` items, leaving the rest out.
void arrange(QVBoxLayout* layout, int skip, const std::vector<QWidget*>& widgets)
{
    // Removing first and then inserting moves existing widgets into the new order without
    // re-creating them. Example: [header, A, B, remainder] with skip 1 and order [B, A] becomes
    // [header, remainder], then [header, B, A, remainder]. Widgets not yet in the layout are
    // simply inserted.
    for (QWidget* w : widgets) layout->removeWidget(w);
    int at = skip;
    for (QWidget* w : widgets) layout->insertWidget(at++, w);
}

}  // namespace

// ---- threads

ThreadListView::ThreadListView(int32_t pid, ThreadLoop::Reader reader, std::shared_ptr<Executor> executor, QWidget* parent)
    : QWidget(parent)
{
    // Names the view after its process, e.g. "threads-412".
    setObjectName(QStringLiteral("threads-%1").arg(pid));
    // show() relies on this being the view's layout when it casts layout().
    stackOf(this, 4);
    // The loop is parented to this view, so it goes away with the view when a process is
    // collapsed.
    loop_ = new ThreadLoop(pid, std::move(reader), std::move(executor), std::make_unique<QtLoopTimer>(), this);
    // Every update rebuilds the whole model from the loop's loaded flag and threads; show() then
    // decides whether anything actually changes.
    connect(loop_, &ThreadLoop::updated, this, [this] { show(threadListModel(loop_->loaded(), loop_->threads())); });
    // The first model shown is the loading state, which is also the default of model_. Without
    // this line, show() would see equal models, return early, and never build the busy indicator.
    model_.state = ThreadListModel::State::empty;  // differs from the first model shown
    show(threadListModel(false, {}));
    // Reads begin only after the loading view is in place.
    loop_->start();
}

// In-place update is possible only when both the old and new models are lists with the same number
// of rows and the same presence of a remainder. Those are exactly the widgets held in rows_ and
// remainder_. Example: 20 rows before and after updates the texts; 20 then 19 returns false and
// show() rebuilds.
bool ThreadListView::refreshInPlace(const ThreadListModel& model)
{
    if (model.state != ThreadListModel::State::list || model_.state != ThreadListModel::State::list ||
        model.rows.size() != rows_.size() || model.remainder.has_value() != model_.remainder.has_value())
        return false;
    header_->setText(model.header);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ThreadRowModel& t = model.rows[i];
        // rows_ stores the dot as a QWidget*. show() is the only place that fills rows_, and it
        // always puts a ui::Dot there, so the cast holds.
        static_cast<ui::Dot*>(rows_[i].dot)->setColor(toneColor(t.active ? Tone::green : Tone::dim));
        rows_[i].name->setText(t.name);
        rows_[i].name->setColor(toneColor(t.unnamed ? Tone::secondary : Tone::primary));
        rows_[i].value->setText(t.value);
        rows_[i].value->setColor(toneColor(t.hot ? Tone::yellow : Tone::secondary));
    }
    // The check above guarantees the remainder is either present in both models or absent in both.
    if (remainder_ && model.remainder) remainder_->setText(*model.remainder);
    return true;
}

void ThreadListView::show(const ThreadListModel& model)
{
    // An unchanged reread costs no widget work.
    if (model == model_) return;
    // The list is read again every 2 s; its rows stay and only their texts change.
    if (refreshInPlace(model)) {
        // model_ is assigned only after refreshInPlace, because that method compares against the
        // previous state.
        model_ = model;
        return;
    }
    model_ = model;
    auto* stack = static_cast<QVBoxLayout*>(layout());
    // Takes items from the front until the layout is empty, deleting each widget with its layout
    // item. Items without a widget yield null, and deleting null is harmless.
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Clears the pointers to widgets just deleted, so refreshInPlace can never touch a stale
    // label.
    header_ = remainder_ = nullptr;
    rows_.clear();
    QFont font = textFont(TextStyle::caption2);
    switch (model_.state) {
    case ThreadListModel::State::loading: {
        auto* busy = new QProgressBar(this);
        // A range of 0 to 0 makes QProgressBar show an indeterminate busy animation.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(48, 6);
        stack->addWidget(busy);
        return;
    }
    case ThreadListModel::State::empty:
        stack->addWidget(new TextLabel(model_.emptyText, font, colors::secondaryText, this));
        return;
    case ThreadListModel::State::list:
        break;
    }
    // rows_ is filled in the same order as model_.rows; refreshInPlace pairs them by index.
    header_ = new TextLabel(model_.header, font, colors::secondaryText, this);
    stack->addWidget(header_);
    for (const ThreadRowModel& t : model_.rows) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* dot = new ui::Dot(6, row);
        dot->setColor(toneColor(t.active ? Tone::green : Tone::dim));
        line->addWidget(dot, 0, Qt::AlignVCenter);
        auto* name = new ElidedLabel(t.name, font, toneColor(t.unnamed ? Tone::secondary : Tone::primary), row);
        line->addWidget(name, 1);
        auto* value = new TextLabel(t.value, font, toneColor(t.hot ? Tone::yellow : Tone::secondary), row);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        stack->addWidget(row);
        rows_.push_back({dot, name, value});
    }
    if (model_.remainder) {
        remainder_ = new TextLabel(*model_.remainder, font, colors::tertiaryText, this);
        stack->addWidget(remainder_);
    }
}

// ---- members

class MemberEntry : public QWidget {
public:
    // One process row inside an application's panel; a ThreadListView hangs below it while the
    // process is expanded.
    MemberEntry(ProcessRankingCard* card, QWidget* parent) : QWidget(parent), card_(card)
    {
        auto* stack = stackOf(this, 6);
        button_ = new ClickableRow(this);
        auto* line = new QHBoxLayout(button_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        QFont font = textFont(TextStyle::caption);
        chevron_ = new DisclosureChevron(false, button_);
        name_ = new ElidedLabel(QString(), font, colors::primaryText, button_);
        detail_ = new TextLabel(QString(), textFont(TextStyle::caption2), colors::tertiaryText, button_);
        cpu_ = new TextLabel(QString(), font, colors::primaryText, button_);
        cpu_->setFixedWidth(56);
        cpu_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        memory_ = new TextLabel(QString(), font, colors::secondaryText, button_);
        memory_->setFixedWidth(72);
        memory_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(chevron_, 0, Qt::AlignVCenter);
        line->addWidget(name_, 0, Qt::AlignVCenter);
        line->addWidget(detail_, 0, Qt::AlignVCenter);
        line->addStretch(1);
        line->addWidget(cpu_);
        line->addWidget(memory_);
        stack->addWidget(button_);
        // Reads model_.pid when clicked, so the pid always follows the latest setModel. The card
        // flips the pid's state and calls setModel back with the new expanded flag.
        connect(button_, &QAbstractButton::clicked, this, [this] { card_->toggleProcess(model_.pid); });
    }

    void setModel(const MemberRowModel& m, const ProcessRankingCard::Options& options)
    {
        model_ = m;
        chevron_->setExpanded(m.expanded);
        name_->setText(m.name);
        detail_->setText(m.detail);
        cpu_->setText(m.cpu);
        memory_->setText(m.memory);
        // Creates the thread view only when the row turns expanded. An existing view is kept
        // across refreshes, so its loop and rows continue rather than restarting.
        if (m.expanded && !threads_) {
            auto* indent = new QWidget(this);
            auto* l = new QHBoxLayout(indent);
            l->setContentsMargins(22, 0, 0, 0);
            // Uses the card's options: its thread reader and the shared executor.
            threads_ = new ThreadListView(m.pid, options.readThreads, options.executor, indent);
            l->addWidget(threads_);
            layout()->addWidget(indent);
            indent_ = indent;
        } else if (!m.expanded && indent_) {
            // Deleting the indent also deletes its child ThreadListView and that view's loop;
            // threads_ must be cleared with it.
            delete indent_;
            indent_ = nullptr;
            threads_ = nullptr;
        }
    }

    ThreadListView* threads() const { return threads_; }

private:
    ProcessRankingCard* card_;
    MemberRowModel model_;
    ClickableRow* button_;
    DisclosureChevron* chevron_;
    ElidedLabel* name_;
    TextLabel* detail_;
    TextLabel* cpu_;
    TextLabel* memory_;
    QWidget* indent_ = nullptr;
    ThreadListView* threads_ = nullptr;
};

class MembersPanel : public QWidget {
public:
    // Holds a header, the member entries and a remainder line, in that order; members are always
    // placed between the header and the remainder.
    explicit MembersPanel(ProcessRankingCard* card, QWidget* parent) : QWidget(parent), card_(card)
    {
        stack_ = stackOf(this, 6, 10);
        header_ = new TextLabel(QString(), textFont(TextStyle::caption), colors::secondaryText, this);
        stack_->addWidget(header_);
        remainder_ = new TextLabel(QString(), textFont(TextStyle::caption2), colors::tertiaryText, this);
        stack_->addWidget(remainder_);
    }

    void setModel(const MembersModel& m, const ProcessRankingCard::Options& options)
    {
        header_->setText(m.header);
        QMap<int32_t, MemberEntry*> next;
        std::vector<QWidget*> order;
        for (const MemberRowModel& row : m.members) {
            // take() removes the entry from members_. Whatever is left in members_ after the loop
            // belongs to processes that are no longer in the group.
            MemberEntry* entry = members_.take(row.pid);
            if (!entry) entry = new MemberEntry(card_, this);
            entry->setModel(row, options);
            next.insert(row.pid, entry);
            order.push_back(entry);
        }
        qDeleteAll(members_);  // members that left the group, with their thread lists
        members_ = next;
        // Skip 1 keeps the header first; the remainder label, not being in `order`, ends up after
        // the members.
        arrange(stack_, 1, order);
        remainder_->setText(m.remainder.value_or(QString()));
        remainder_->setVisible(m.remainder.has_value());
    }

    // Returns null when the pid has no entry or its row is collapsed.
    ThreadListView* threads(int32_t pid) const
    {
        MemberEntry* e = members_.value(pid);
        return e ? e->threads() : nullptr;
    }

protected:
    // Paints a faint rounded background behind the panel; the 10 px margins from stackOf keep the
    // contents inside it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::white(0.04));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    ProcessRankingCard* card_;
    QVBoxLayout* stack_;
    TextLabel* header_;
    TextLabel* remainder_;
    QMap<int32_t, MemberEntry*> members_;
};

// ---- applications

class AppEntry : public QWidget {
public:
    // One application row with a chevron; a MembersPanel is placed below it while the application
    // is expanded.
    AppEntry(ProcessRankingCard* card, QWidget* parent) : QWidget(parent), card_(card)
    {
        stackOf(this, 10);
        button_ = new ClickableRow(this);
        auto* line = new QHBoxLayout(button_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        chevron_ = new DisclosureChevron(false, button_);
        row_ = new ProcessRow(ProcessRowModel{}, button_);
        line->addWidget(chevron_, 0, Qt::AlignVCenter);
        line->addWidget(row_, 1);
        layout()->addWidget(button_);
        // Takes the id from the row's current model when clicked, so it follows the latest
        // setModel.
        connect(button_, &QAbstractButton::clicked, this, [this] { card_->toggleApp(row_->model().id); });
    }

    void setModel(const ProcessRowModel& m, const ProcessUsage& group, bool sortByMemory,
                  const QSet<int32_t>& expandedProcesses, const ProcessRankingCard::Options& options)
    {
        chevron_->setExpanded(m.expanded);
        row_->setModel(m);
        // While expanded, the members model is recomputed on every refresh from the group's
        // children, using the card's sort key and its expanded pids.
        if (m.expanded) {
            if (!panel_) {
                indent_ = new QWidget(this);
                auto* l = new QHBoxLayout(indent_);
                l->setContentsMargins(26, 0, 0, 0);
                panel_ = new MembersPanel(card_, indent_);
                l->addWidget(panel_);
                layout()->addWidget(indent_);
            }
            panel_->setModel(membersModel(group, sortByMemory, expandedProcesses), options);
        } else if (indent_) {
            // Collapsing deletes the panel together with all of its member entries and their
            // thread lists.
            delete indent_;
            indent_ = nullptr;
            panel_ = nullptr;
        }
    }

    MembersPanel* panel() const { return panel_; }

private:
    ProcessRankingCard* card_;
    ClickableRow* button_;
    DisclosureChevron* chevron_;
    ProcessRow* row_;
    QWidget* indent_ = nullptr;
    MembersPanel* panel_ = nullptr;
};

// ---- the card

ProcessRankingCard::ProcessRankingCard(MacMonitor& monitor, QWidget* parent)
    : ProcessRankingCard(monitor, Options{}, parent)
{
}

// Options that the caller leaves empty are filled with defaults before any widget uses them.
ProcessRankingCard::ProcessRankingCard(MacMonitor& monitor, Options options, QWidget* parent)
    : MetricCard(L("占用排行"), QStringLiteral("list.number"), color(Palette::blue), parent), monitor_(monitor),
      options_(std::move(options))
{
    if (!options_.readThreads)
        options_.readThreads = [](int32_t pid) { return ProcessSampler::threads(pid, platform::SysFs::system()); };
    if (!options_.executor) {
        // One pool for every card of the run, so closing a page never waits for a read to end.
        static const std::shared_ptr<Executor> pool = std::make_shared<UtilityPool>();
        options_.executor = pool;
    }
    if (!options_.openViewer) options_.openViewer = [] { SystemToolLauncher::open(SystemTool::processViewer); };

    // The program's own CPU and memory rows; refreshOwn hides them when a reading is absent.
    ownCPU_ = new InfoRow(L("霁岩 CPU 占用"), QString(), color(Palette::green));
    ownMemory_ = new InfoRow(L("霁岩内存占用"), QString(), color(Palette::purple));
    addContent(ownCPU_);
    addContent(ownMemory_);
    auto* note = new TextLabel(L("以上仅是霁岩自身的占用。CPU 100% 代表占满一个核心。"), TextStyle::caption);
    note->setColor(colors::secondaryText);
    note->setWordWrap(true);
    addContent(note);
    addContent(makeDivider(1.0));

    auto* list = new QWidget;
    auto* stack = stackOf(list, 10);
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    byCPU_ = new SortChip(L("按 CPU"), list);
    byMemory_ = new SortChip(L("按内存"), list);
    // Starts with the CPU chip on, matching sortByMemory_ being false.
    byCPU_->setOn(true);
    connect(byCPU_, &QAbstractButton::clicked, this, [this] { setSortByMemory(false); });
    connect(byMemory_, &QAbstractButton::clicked, this, [this] { setSortByMemory(true); });
    chips->addWidget(byCPU_);
    chips->addWidget(byMemory_);
    chips->addStretch(1);
    stack->addLayout(chips);

    // Container for the application entries or the placeholder; refreshRanking manages its
    // contents.
    ranking_ = new QWidget(list);
    stackOf(ranking_, 10);
    stack->addWidget(ranking_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    auto* hint = new TextLabel(
        L("点 App 展开子进程，再点子进程查看线程。同一个 App 的子进程已合并；CPU 超过 100% 表示占用了不止一个核心。"),
        TextStyle::caption, list);
    hint->setColor(colors::secondaryText);
    hint->setWordWrap(true);
    auto* viewer = new QPushButton(L("活动监视器"), list);
    viewer->setObjectName(QStringLiteral("openProcessViewer"));
    viewer->setFont(textFont(TextStyle::caption));
    // Calls whatever openViewer holds, which is the default set above when the caller gave none.
    connect(viewer, &QPushButton::clicked, this, [this] { options_.openViewer(); });
    footer->addWidget(hint, 1);
    footer->addSpacing(8);
    footer->addWidget(viewer, 0, Qt::AlignVCenter);
    stack->addLayout(footer);
    addContent(list);

    // Fills the card from the monitor's current readings before any change signal arrives.
    refreshOwn();
    refreshRanking();
    // `fields` is a bit mask, so only the refresh whose readings changed runs.
    connect(&monitor_, &MacMonitor::changed, this, [this](quint64 fields) {
        using F = MacMonitor::Field;
        if (fields & (F::ownCPU | F::memory)) refreshOwn();
        if (fields & (F::topByCPU | F::topByMemory)) refreshRanking();
    });
}

// The thread lists end their loops as they go; reads still running finish on their own.
ProcessRankingCard::~ProcessRankingCard() = default;

// Does nothing when the sort is unchanged; otherwise updates both chips and rebuilds the ranking
// in the new order.
void ProcessRankingCard::setSortByMemory(bool byMemory)
{
    if (byMemory == sortByMemory_) return;
    sortByMemory_ = byMemory;
    byCPU_->setOn(!byMemory);
    byMemory_->setOn(byMemory);
    refreshRanking();
}

// QSet::remove returns false when the id was absent, so this toggles. The id stays in the set even
// if the application drops out of the list, and its row opens again when it comes back.
void ProcessRankingCard::toggleApp(const QString& id)
{
    if (!expandedApps_.remove(id)) expandedApps_.insert(id);
    refreshRanking();
}

void ProcessRankingCard::toggleProcess(int32_t pid)
{
    // The same toggle for processes; the state is kept per pid across every application group.
    if (!expandedProcesses_.remove(pid)) expandedProcesses_.insert(pid);
    refreshRanking();
}

ThreadListView* ProcessRankingCard::threadList(int32_t pid) const
{
    // Searches every expanded application's panel; returns null when no shown member row of that
    // pid is expanded.
    for (AppEntry* e : entries_)
        if (e->panel())
            if (ThreadListView* t = e->panel()->threads(pid)) return t;
    return nullptr;
}

void ProcessRankingCard::refreshOwn()
{
    OwnUsageModel m = ownUsageModel(monitor_.ownCPU(), monitor_.memory());
    ownCPU_->setValue(m.cpu.value_or(QString()));
    ownCPU_->setVisible(m.cpu.has_value());
    ownMemory_->setValue(m.memory.value_or(QString()));
    ownMemory_->setVisible(m.memory.has_value());
}

// rankingModel makes one row per list item, in the same order. The loop below relies on that when
// it pairs m.rows[i] with list[i].
void ProcessRankingCard::refreshRanking()
{
    const std::vector<ProcessUsage>& list = sortByMemory_ ? monitor_.topByMemory() : monitor_.topByCPU();
    RankingModel m = rankingModel(list, sortByMemory_, expandedApps_);
    auto* stack = static_cast<QVBoxLayout*>(ranking_->layout());
    if (m.placeholder) {
        // With the placeholder showing, all entries are deleted. The expanded sets survive, so
        // rows reopen once data arrives.
        qDeleteAll(entries_);
        entries_.clear();
        if (!placeholder_) {
            placeholder_ = new PlaceholderText(ranking_);
            stack->addWidget(placeholder_);
        }
        return;
    }
    // Deleting a null placeholder is harmless.
    delete placeholder_;
    placeholder_ = nullptr;
    QMap<QString, AppEntry*> next;
    std::vector<QWidget*> order;
    for (size_t i = 0; i < m.rows.size(); ++i) {
        // Entries are reused by application id; entries left in entries_ afterwards are deleted
        // below.
        AppEntry* entry = entries_.take(m.rows[i].id);
        if (!entry) entry = new AppEntry(this, ranking_);
        entry->setModel(m.rows[i], list[i], sortByMemory_, expandedProcesses_, options_);
        next.insert(m.rows[i].id, entry);
        order.push_back(entry);
    }
    qDeleteAll(entries_);
    entries_ = next;
    // Skip 0, because the ranking container holds nothing but entries once the placeholder is
    // gone.
    arrange(stack, 0, order);
}

}  // namespace ui::cards
