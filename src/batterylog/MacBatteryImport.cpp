#include "batterylog/MacBatteryImport.h"

#include "batterylog/BatteryHealthParser.h"
#include "monitor/Executors.h"
#include "platform/Contained.h"
#include "platform/FreedMemory.h"
#include "platform/PickedFile.h"
#include "platform/Text.h"

#include <utility>

QString MacBatteryImport::description(ReadError error)
{
    switch (error) {
    case ReadError::unreadable:
        return L("无法读取这个文件");
    case ReadError::tooLarge:
        return L("日志超过 50 MB，请选一份较小的分析日志。");
    }
    return {};
}

MacBatteryImport::MacBatteryImport(QObject* parent)
    : MacBatteryImport(std::make_shared<UtilityPool>(), [](const QUrl& location) { return readLog(location); }, parent)
{
    ownsExecutor_ = true;
}

MacBatteryImport::MacBatteryImport(std::shared_ptr<Executor> executor, Reader reader, QObject* parent)
    : QObject(parent),
      executor_(std::move(executor)),
      inbox_(std::make_shared<ResultInbox>(this)),
      reader_(std::move(reader))
{
}

MacBatteryImport::~MacBatteryImport()
{
    // A read still running finishes on its own; its result goes nowhere.
    inbox_->close();
    if (ownsExecutor_) executor_->shutdown(QDeadlineTimer(0));
}

void MacBatteryImport::importLog(const QUrl& location, bool isComparison)
{
    if (importing_) return;
    if (isComparison && !record_) return;
    setImporting(true);
    setErrorMessage(std::nullopt);
    executor_->post([reader = reader_, inbox = inbox_, location, isComparison, self = this] {
        ReadResult result = platform::resultOrFailure([&] { return reader(location); },
                                                      [] { return ReadResult(description(ReadError::unreadable)); });
        inbox->post([self, isComparison, result = std::move(result)]() mutable { self->finish(isComparison, std::move(result)); });
    });
}

void MacBatteryImport::finish(bool isComparison, ReadResult result)
{
    if (auto* message = std::get_if<QString>(&result)) {
        setErrorMessage(*message);
    } else if (isComparison) {
        setComparison(std::get<BatteryHealthRecord>(result));
    } else {
        setRecord(std::get<BatteryHealthRecord>(result));
        setComparison(std::nullopt);
    }
    setImporting(false);
    emit importFinished();
    // The worker read the whole log; it has let it go by now.
    platform::returnFreedMemorySoon();
}

void MacBatteryImport::clear()
{
    setRecord(std::nullopt);
    setComparison(std::nullopt);
    setErrorMessage(std::nullopt);
}

void MacBatteryImport::removeComparison()
{
    setComparison(std::nullopt);
    setErrorMessage(std::nullopt);
}

MacBatteryImport::ReadResult MacBatteryImport::readLog(const QUrl& location, int64_t limit)
{
    if (!location.isLocalFile()) return description(ReadError::unreadable);
    const platform::PickedFile file = platform::PickedFile::open(location.toLocalFile());
    switch (file.failure()) {
    case platform::PickedFile::Failure::none:
        break;
    case platform::PickedFile::Failure::notRegular:
        return description(ReadError::unreadable);
    case platform::PickedFile::Failure::system:
        return platform::fileErrorText(file.error());
    }
    const platform::BoundedRead read = platform::readBounded(file.descriptor(), limit, chunkSize, file.size());
    switch (read.status) {
    case platform::BoundedRead::Status::ok:
        break;
    case platform::BoundedRead::Status::tooLarge:
        return description(ReadError::tooLarge);
    case platform::BoundedRead::Status::failed:
        return platform::fileErrorText(read.error);
    }
    // Matched as read: decoding a whole log would hold it twice, and once more in UTF-16.
    auto parsed = BatteryHealthParser::parseUtf8(read.bytes);
    if (auto* error = std::get_if<BatteryHealthParseError>(&parsed)) return ::description(*error);
    return std::get<BatteryHealthRecord>(std::move(parsed));
}

void MacBatteryImport::setRecord(const std::optional<BatteryHealthRecord>& record)
{
    if (record_ == record) return;
    record_ = record;
    emit recordChanged();
}

void MacBatteryImport::setComparison(const std::optional<BatteryHealthRecord>& record)
{
    if (comparison_ == record) return;
    comparison_ = record;
    emit comparisonChanged();
}

void MacBatteryImport::setImporting(bool importing)
{
    if (importing_ == importing) return;
    importing_ = importing;
    emit isImportingChanged();
}

void MacBatteryImport::setErrorMessage(const std::optional<QString>& message)
{
    if (errorMessage_ == message) return;
    errorMessage_ = message;
    emit errorMessageChanged();
}
