#pragma once

#include "batterylog/BatteryHealthRecord.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class Executor;
class ResultInbox;

// The battery-log tab's model: the record of the first log the user picked and, optionally, a second
// one set beside it. Lives on the UI thread; files are read and parsed elsewhere. Nothing is stored.
class MacBatteryImport : public QObject {
    Q_OBJECT
public:
    enum class ReadError { unreadable, tooLarge };
    static QString description(ReadError error);

    static constexpr int64_t sizeLimit = 52428800;
    static constexpr int64_t chunkSize = 1048576;

    // What reading one log gives: the record, or the sentence telling why there is none.
    using ReadResult = std::variant<BatteryHealthRecord, QString>;
    using Reader = std::function<ReadResult(const QUrl& location)>;

    // By default logs are read by readLog on a pool of its own.
    explicit MacBatteryImport(QObject* parent = nullptr);
    MacBatteryImport(std::shared_ptr<Executor> executor, Reader reader, QObject* parent = nullptr);
    ~MacBatteryImport() override;

    const std::optional<BatteryHealthRecord>& record() const { return record_; }
    const std::optional<BatteryHealthRecord>& comparison() const { return comparison_; }
    bool isImporting() const { return importing_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    // Starts reading a log; dropped while another import runs, and for a comparison while there is no
    // first record. The outcome lands in the fields above.
    void importLog(const QUrl& location, bool isComparison);
    void clear();
    void removeComparison();
    // Also written by the tab when the file chooser itself fails.
    void setErrorMessage(const std::optional<QString>& message);

    // Reads and parses one log; blocking, touches no model.
    static ReadResult readLog(const QUrl& location, int64_t limit = sizeLimit);

signals:
    void recordChanged();
    void comparisonChanged();
    void isImportingChanged();
    void errorMessageChanged();
    // Every import that started has ended (after its outcome was stored).
    void importFinished();

private:
    void setRecord(const std::optional<BatteryHealthRecord>& record);
    void setComparison(const std::optional<BatteryHealthRecord>& record);
    void setImporting(bool importing);
    void finish(bool isComparison, ReadResult result);

    std::shared_ptr<Executor> executor_;
    bool ownsExecutor_ = false;
    std::shared_ptr<ResultInbox> inbox_;
    Reader reader_;
    std::optional<BatteryHealthRecord> record_;
    std::optional<BatteryHealthRecord> comparison_;
    bool importing_ = false;
    std::optional<QString> errorMessage_;
};
