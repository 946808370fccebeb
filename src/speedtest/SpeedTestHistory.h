#pragma once

#include "platform/Date.h"
#include "speedtest/NetworkTestRoute.h"

#include <QByteArray>
#include <QObject>
#include <QUuid>
#include <optional>
#include <vector>

namespace platform {
class Settings;
struct NetworkPath;
}

namespace speedtest {

struct SpeedTestRecord {
    QUuid id;
    Date date;
    double download = 0;
    std::optional<double> upload;
    std::optional<double> latency;
    QString network;
    std::int64_t bytesUsed = 0;
    std::optional<NetworkTestRoute> route;  // empty only in records older than the field
    std::optional<bool> metered;
    std::optional<std::int64_t> probeCount;
    std::optional<std::int64_t> probeFailures;

    bool operator==(const SpeedTestRecord&) const = default;
};

// The stored form: a compact JSON array, fields in their own order, empty optionals left out.
QByteArray encodeRecords(const std::vector<SpeedTestRecord>& records);
// Any fault in any record makes the whole array unreadable. The network's label comes back as one
// clean line of at most 64 characters, as add keeps it.
std::optional<std::vector<SpeedTestRecord>> decodeRecords(const QByteArray& json);

// Finished tests, newest first, at most 100 after each addition, kept in the settings under
// "speedTest.history". Used on the UI thread only.
class SpeedTestHistory : public QObject {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("speedTest.history");
    // Where a stored value that could not be read is kept before the list is first written over it.
    static inline const QString unreadableKey = QStringLiteral("speedTest.history.unreadable");
    static constexpr std::size_t limit = 100;

    explicit SpeedTestHistory(platform::Settings& settings, QObject* parent = nullptr);
    static SpeedTestHistory& shared();

    const std::vector<SpeedTestRecord>& records() const { return records_; }
    void add(const SpeedTestRecord& record);
    void remove(const QUuid& id);  // every record with this id
    // Every record of the route; a record without a route counts as international.
    void clear(NetworkTestRoute route);

signals:
    void recordsChanged();

private:
    void load();
    void save();

    platform::Settings& settings_;
    std::vector<SpeedTestRecord> records_;
    std::optional<QByteArray> unreadable_;  // kept until the first save
};

// The label of the network the machine is on now: Wi-Fi first, then cellular, then wired.
QString networkLabel(const platform::NetworkPath& path);
// The current path read from the kernel's tables, labelled.
QString currentNetwork();

}  // namespace speedtest
