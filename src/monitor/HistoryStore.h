#pragma once

#include "monitor/HistoryAccumulator.h"
#include "monitor/HistoryRecord.h"
#include "monitor/MacAlertEvent.h"
#include "platform/Clock.h"
#include "platform/Date.h"
#include "platform/Xdg.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Seven days of per-minute history ("history.jsonl", one line appended per closed minute) and the
// log of fired alerts ("alert-events.json", newest first, at most 100), in memory for the views
// and on disk so they survive a restart. Lives on the UI thread; its file work is small and
// synchronous.
class HistoryStore : public QObject {
    Q_OBJECT
public:
    using Accumulator = HistoryAccumulator;

    static constexpr double keptSeconds = 604800;  // seven days
    // Records dated later than now by more than this were written while the clock ran ahead; they
    // stay on disk as they are (until they age out) and new minutes are appended after them.
    static constexpr double futureMargin = 300;
    static constexpr int maximumEvents = 100;

    // The largest files it loads; a larger one is set aside unread.
    struct Limits {
        qint64 history = 64 * 1024 * 1024;
        qint64 events = 4 * 1024 * 1024;
    };

    // Makes the folder and loads both files. `ownPid` is left out of the minutes' top application.
    explicit HistoryStore(const QString& folder = platform::dataDir(),
                          const platform::Clock& clock = platform::Clock::system(),
                          int32_t ownPid = ownProcessId(), QObject* parent = nullptr);
    HistoryStore(const QString& folder, const platform::Clock& clock, int32_t ownPid, Limits limits,
                 QObject* parent = nullptr);

    const std::vector<HistoryRecord>& records() const { return records_; }
    const std::vector<MacAlertEvent>& events() const { return events_; }
    bool eventSaveFailed() const { return eventSaveFailed_; }
    const Accumulator& accumulator() const { return accumulator_; }
    Date minuteStart() const { return minuteStart_; }
    Date lastPrune() const { return lastPrune_; }
    std::optional<Date> lastSample() const { return lastSample_; }
    QString filePath() const { return filePath_; }
    QString eventPath() const { return eventPath_; }

    // Once per tick, after the alerts: gathers the tick's values and feeds the open minute.
    void recordReadings(const HistoryReadings& readings);
    // The same with the values already gathered. Closes the minute after 60 s, or at the first
    // tick after a pause of more than 120 s (with its old start); a clock that went back drops it.
    void recordTick(const MinuteSample& sample);
    // Closes the open minute as a record stamped `start` and stores it.
    void flushMinute(Date start);

    void recordEvent(const MacAlertEvent& event);
    // Delete the file; a missing file counts as done. False (and nothing changed) otherwise.
    bool clear();
    bool clearEvents();

    // Events at or after reference − seven days, newest first (stable), at most 100.
    static std::vector<MacAlertEvent> pruneEvents(std::vector<MacAlertEvent> events, Date reference);
    static std::optional<QString> topApp(const std::map<QString, double>& topApps)
    {
        return Accumulator::topApp(topApps);
    }

signals:
    void recordsChanged();
    void eventsChanged();
    void eventSaveFailedChanged();
    // The open minute: its sums, its start or the last tick seen.
    void accumulatorChanged();

private:
    void load();
    void loadEvents();
    void store(const HistoryRecord& record);
    void append(const HistoryRecord& record);
    void rewrite();
    // Whether the records dated up to `horizon` come in time order (the file is kept that way).
    static bool inOrderUpTo(const std::vector<HistoryRecord>& fileOrder, Date horizon);
    void saveEvents();
    void setEventSaveFailed(bool failed);
    // Moves an unread history file aside before the first write; false while it is still there.
    bool setAsideUnreadHistory();

    const platform::Clock& clock_;
    int32_t ownPid_;
    std::vector<HistoryRecord> records_;
    std::vector<MacAlertEvent> events_;
    bool eventSaveFailed_ = false;
    Accumulator accumulator_;
    Date minuteStart_;
    Date lastPrune_;
    std::optional<Date> lastSample_;
    Limits limits_;
    QString filePath_;
    QString eventPath_;
    // A stored file exists but could not be read or understood: it is moved aside before the first
    // write, so the user's bytes survive under another name; until then it is left as it is.
    bool historyUnread_ = false;
    bool eventsUnread_ = false;
};
