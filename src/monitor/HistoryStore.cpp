#include "monitor/HistoryStore.h"

#include "monitor/RecordJson.h"
#include "platform/StoredFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {

// Seven days of minutes is some 10 000 short lines; far larger files are not ours to load.

// Deletes a file; one that is not there counts as deleted.
bool removeFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

}  // namespace

HistoryStore::HistoryStore(const QString& folder, const platform::Clock& clock, int32_t ownPid, QObject* parent)
    : HistoryStore(folder, clock, ownPid, Limits{}, parent)
{
}

HistoryStore::HistoryStore(const QString& folder, const platform::Clock& clock, int32_t ownPid, Limits limits,
                           QObject* parent)
    : QObject(parent), clock_(clock), ownPid_(ownPid), limits_(limits)
{
    minuteStart_ = clock_.now();
    lastPrune_ = minuteStart_;
    filePath_ = folder + QStringLiteral("/history.jsonl");
    eventPath_ = folder + QStringLiteral("/alert-events.json");
    platform::ensureDirectory(folder, 0700);
    platform::removeStaleTemporaries(filePath_);
    platform::removeStaleTemporaries(eventPath_);
    load();
    loadEvents();
}

void HistoryStore::load()
{
    QByteArray content;
    switch (platform::readStoredFile(filePath_, limits_.history, content)) {
    case platform::StoredRead::missing: return;
    case platform::StoredRead::unreadable: historyUnread_ = true; return;
    case platform::StoredRead::read: break;
    }
    const Date cutoff = clock_.now() - keptSeconds;
    std::vector<HistoryRecord> loaded;
    bool understood = false;
    // A file that is already what a rewrite would make is left alone: rewriting a week of minutes
    // at every start costs far more than reading it.
    bool tidy = content.endsWith('\n');
    for (const QByteArray& line : content.split('\n')) {
        if (line.trimmed().isEmpty()) {
            tidy = tidy && line.isEmpty();
            continue;
        }
        bool cleaned = false;
        auto record = decodeHistoryLine(line, &cleaned);
        if (!record || cleaned) tidy = false;  // a name that had to be cleaned is rewritten clean
        if (!record) continue;
        understood = true;
        if (record->time >= cutoff)
            loaded.push_back(std::move(*record));
        else
            tidy = false;
    }
    tidy = tidy && content.count('\n') == qsizetype(loaded.size());
    if (!understood && !content.trimmed().isEmpty()) {
        // Not one line of ours: somebody else's file, or ours in a form this version can't read.
        historyUnread_ = true;
        return;
    }
    const auto earlier = [](const HistoryRecord& a, const HistoryRecord& b) { return a.time < b.time; };
    const Date horizon = clock_.now() + futureMargin;
    tidy = tidy && inOrderUpTo(loaded, horizon);
    std::stable_sort(loaded.begin(), loaded.end(), earlier);
    records_ = std::move(loaded);
    // Skipped lines and old records leave the file, which is in order from now on.
    if (!tidy) rewrite();
}

void HistoryStore::loadEvents()
{
    QByteArray content;
    switch (platform::readStoredFile(eventPath_, limits_.events, content)) {
    case platform::StoredRead::missing: return;
    case platform::StoredRead::unreadable: eventsUnread_ = true; return;
    case platform::StoredRead::read: break;
    }
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        eventsUnread_ = true;
        return;
    }
    std::vector<MacAlertEvent> decoded;
    for (const QJsonValue& v : doc.array()) {
        auto event = eventFromJson(v);
        if (!event) {  // one unreadable element makes the whole log unreadable
            eventsUnread_ = true;
            return;
        }
        decoded.push_back(std::move(*event));
    }
    const size_t before = decoded.size();
    events_ = pruneEvents(std::move(decoded), clock_.now());
    if (events_.size() != before) saveEvents();
}

void HistoryStore::recordReadings(const HistoryReadings& readings)
{
    recordTick(gatherMinuteSample(readings, ownPid_));
}

void HistoryStore::recordTick(const MinuteSample& sample)
{
    const Date now = clock_.now();
    if (lastSample_) {
        const double gap = now - *lastSample_;
        if (gap < 0) {
            accumulator_ = Accumulator{};
            minuteStart_ = now;
        } else if (gap > 120) {
            flushMinute(minuteStart_);
            minuteStart_ = now;
        }
    }
    lastSample_ = now;
    if (now - minuteStart_ >= 60) {
        flushMinute(minuteStart_);
        minuteStart_ = now;
    }
    accumulator_.add(sample);
    emit accumulatorChanged();
}

void HistoryStore::flushMinute(Date start)
{
    Accumulator closed = std::exchange(accumulator_, Accumulator{});
    emit accumulatorChanged();
    if (auto record = closed.makeRecord(start)) store(*record);
}

void HistoryStore::store(const HistoryRecord& record)
{
    // Records from a clock that ran ahead sit at the end; a minute after every other record goes in
    // before them, and on disk after them.
    const Date horizon = clock_.now() + futureMargin;
    const auto ahead = std::upper_bound(records_.begin(), records_.end(), horizon,
                                        [](Date t, const HistoryRecord& r) { return t < r.time; });
    if (ahead != records_.end() && record.time <= horizon
        && (ahead == records_.begin() || std::prev(ahead)->time < record.time)) {
        records_.insert(ahead, record);
        append(record);
    } else if (!records_.empty() && record.time <= records_.back().time) {
        auto at = std::lower_bound(records_.begin(), records_.end(), record.time,
                                   [](const HistoryRecord& r, Date t) { return r.time < t; });
        if (at != records_.end() && at->time == record.time) *at = record;
        else records_.insert(at, record);
        rewrite();
        emit recordsChanged();
        return;
    } else {
        records_.push_back(record);
        append(record);
    }

    if (record.time - lastPrune_ > 3600) {
        lastPrune_ = record.time;
        rewrite();
        std::vector<MacAlertEvent> pruned = pruneEvents(events_, record.time);
        if (pruned.size() != events_.size() || eventSaveFailed_) {
            events_ = std::move(pruned);
            emit eventsChanged();
            saveEvents();
        }
    }
    emit recordsChanged();
}

bool HistoryStore::inOrderUpTo(const std::vector<HistoryRecord>& fileOrder, Date horizon)
{
    std::optional<Date> last;
    for (const HistoryRecord& r : fileOrder) {
        if (r.time > horizon) continue;
        if (last && r.time < *last) return false;
        last = r.time;
    }
    return true;
}

void HistoryStore::append(const HistoryRecord& record)
{
    auto line = encodeHistoryLine(record);
    if (!line) return;  // stays in memory; a later rewrite leaves it out as well
    if (!setAsideUnreadHistory()) return;
    // The torn fragment a killed writer left is dropped at the next load.
    platform::appendToStoredFile(filePath_, *line);
}

void HistoryStore::rewrite()
{
    const Date cutoff = clock_.now() - keptSeconds;
    std::erase_if(records_, [cutoff](const HistoryRecord& r) { return r.time < cutoff; });
    if (!setAsideUnreadHistory()) return;
    QByteArray block;
    for (const HistoryRecord& r : records_)
        if (auto line = encodeHistoryLine(r)) block += *line;
    platform::writeFileAtomically(filePath_, block, 0600);
}

void HistoryStore::recordEvent(const MacAlertEvent& event)
{
    std::vector<MacAlertEvent> list;
    list.reserve(events_.size() + 1);
    list.push_back(event);
    // Kept and written as it reads back: a process may give itself any name.
    list.front().topApp = recordjson::nameLine(event.topApp);
    list.insert(list.end(), events_.begin(), events_.end());
    events_ = pruneEvents(std::move(list), clock_.now());
    emit eventsChanged();
    saveEvents();
}

std::vector<MacAlertEvent> HistoryStore::pruneEvents(std::vector<MacAlertEvent> events, Date reference)
{
    const Date cutoff = reference - keptSeconds;
    std::erase_if(events, [cutoff](const MacAlertEvent& e) { return !(e.triggeredAt >= cutoff); });
    std::stable_sort(events.begin(), events.end(),
                     [](const MacAlertEvent& a, const MacAlertEvent& b) { return a.triggeredAt > b.triggeredAt; });
    if (events.size() > size_t(maximumEvents)) events.resize(maximumEvents);
    return events;
}

void HistoryStore::saveEvents()
{
    QJsonArray array;
    for (const MacAlertEvent& e : events_) {
        auto object = eventToJson(e);
        if (!object) {  // a number that is not finite: keep the previous file
            setEventSaveFailed(true);
            return;
        }
        array.append(*object);
    }
    const QByteArray data = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (eventsUnread_) {
        if (!platform::moveAside(eventPath_)) {
            setEventSaveFailed(true);
            return;
        }
        eventsUnread_ = false;
    }
    setEventSaveFailed(!platform::writeFileAtomically(eventPath_, data, 0600));
}

void HistoryStore::setEventSaveFailed(bool failed)
{
    if (eventSaveFailed_ == failed) return;
    eventSaveFailed_ = failed;
    emit eventSaveFailedChanged();
}

bool HistoryStore::setAsideUnreadHistory()
{
    if (!historyUnread_) return true;
    if (!platform::moveAside(filePath_)) return false;
    historyUnread_ = false;
    return true;
}

bool HistoryStore::clear()
{
    if (!removeFile(filePath_)) return false;
    historyUnread_ = false;  // nothing left on disk that a rewrite could overwrite
    records_.clear();
    accumulator_ = Accumulator{};
    minuteStart_ = clock_.now();
    lastSample_.reset();
    emit recordsChanged();
    emit accumulatorChanged();
    return true;
}

bool HistoryStore::clearEvents()
{
    if (!removeFile(eventPath_)) return false;
    eventsUnread_ = false;
    events_.clear();
    emit eventsChanged();
    setEventSaveFailed(false);
    return true;
}
