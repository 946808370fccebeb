#include "monitor/HistoryStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Seven days of minutes is some 10 000 short lines; far larger files are not ours to load.
constexpr qint64 kHistoryLimit = 64 * 1024 * 1024;
constexpr qint64 kEventLimit = 4 * 1024 * 1024;

enum class ReadOutcome { read, missing, failed };

// Reads a whole regular file of at most `limit` bytes.
ReadOutcome readFile(const QString& path, qint64 limit, QByteArray& out)
{
    out.clear();
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        ::close(fd);
        return ReadOutcome::failed;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadOutcome::failed;
        }
        if (n == 0) break;
        out.append(buffer, n);
        if (out.size() > limit) {
            ::close(fd);
            return ReadOutcome::failed;
        }
    }
    ::close(fd);
    return ReadOutcome::read;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// Deletes a file; one that is not there counts as deleted.
bool removeFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

}  // namespace

HistoryStore::HistoryStore(const QString& folder, const platform::Clock& clock, int32_t ownPid, QObject* parent)
    : QObject(parent), clock_(clock), ownPid_(ownPid)
{
    minuteStart_ = clock_.now();
    lastPrune_ = minuteStart_;
    fileURL_ = folder + QStringLiteral("/history.jsonl");
    eventURL_ = folder + QStringLiteral("/alert-events.json");
    platform::ensureDirectory(folder, 0700);
    load();
    loadEvents();
}

void HistoryStore::load()
{
    QByteArray content;
    switch (readFile(fileURL_, kHistoryLimit, content)) {
    case ReadOutcome::missing: return;
    case ReadOutcome::failed: historyUnread_ = true; return;
    case ReadOutcome::read: break;
    }
    const Date cutoff = clock_.now() - keptSeconds;
    std::vector<HistoryRecord> loaded;
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty()) continue;
        auto record = decodeHistoryLine(line);
        if (record && record->time >= cutoff) loaded.push_back(std::move(*record));
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const HistoryRecord& a, const HistoryRecord& b) { return a.time < b.time; });
    records_ = std::move(loaded);
    // Skipped lines and old records leave the file, which is in order from now on.
    rewrite();
}

void HistoryStore::loadEvents()
{
    QByteArray content;
    if (readFile(eventURL_, kEventLimit, content) != ReadOutcome::read) return;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return;
    std::vector<MacAlertEvent> decoded;
    for (const QJsonValue& v : doc.array()) {
        auto event = eventFromJson(v);
        if (!event) return;  // one unreadable element makes the whole log unreadable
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
    if (!records_.empty() && record.time <= records_.back().time) {
        auto at = std::lower_bound(records_.begin(), records_.end(), record.time,
                                   [](const HistoryRecord& r, Date t) { return r.time < t; });
        if (at != records_.end() && at->time == record.time) *at = record;
        else records_.insert(at, record);
        rewrite();
        emit recordsChanged();
        return;
    }
    records_.push_back(record);
    append(record);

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

void HistoryStore::append(const HistoryRecord& record)
{
    auto line = encodeHistoryLine(record);
    if (!line) return;  // stays in memory; a later rewrite leaves it out as well
    const QByteArray name = QFile::encodeName(fileURL_);
    // Never truncates: a file that exists but can't be opened keeps what it has.
    int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    // A writer that died mid-line leaves a torn last line; start on a fresh line rather than glue
    // this record onto it (the torn fragment is dropped at the next load).
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line->prepend('\n');
    }
    writeAll(fd, *line);
    ::close(fd);
}

void HistoryStore::rewrite()
{
    const Date cutoff = clock_.now() - keptSeconds;
    std::erase_if(records_, [cutoff](const HistoryRecord& r) { return r.time < cutoff; });
    if (historyUnread_) return;
    QByteArray block;
    for (const HistoryRecord& r : records_)
        if (auto line = encodeHistoryLine(r)) block += *line;
    platform::writeFileAtomically(fileURL_, block, 0600);
}

void HistoryStore::recordEvent(const MacAlertEvent& event)
{
    std::vector<MacAlertEvent> list;
    list.reserve(events_.size() + 1);
    list.push_back(event);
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
    setEventSaveFailed(!platform::writeFileAtomically(eventURL_, data, 0600));
}

void HistoryStore::setEventSaveFailed(bool failed)
{
    if (eventSaveFailed_ == failed) return;
    eventSaveFailed_ = failed;
    emit eventSaveFailedChanged();
}

bool HistoryStore::clear()
{
    if (!removeFile(fileURL_)) return false;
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
    if (!removeFile(eventURL_)) return false;
    events_.clear();
    emit eventsChanged();
    setEventSaveFailed(false);
    return true;
}
