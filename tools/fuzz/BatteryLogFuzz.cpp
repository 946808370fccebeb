// libFuzzer target for the analytics-log battery parser: any bytes, matched as the import matches them,
// and the same bytes decoded first must give the same outcome.
#include "batterylog/BatteryHealthParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const Date moment = Date::fromUnix(1800000000);
    const auto result = BatteryHealthParser::parseUtf8(bytes, moment);
    if (result != BatteryHealthParser::parse(text, moment)) __builtin_trap();
    if (const auto* record = std::get_if<BatteryHealthRecord>(&result)) {
        if (record->cycleCount < 0 || record->cycleCount > 100000) __builtin_trap();
        if (record->importedAt != moment) __builtin_trap();
        if (record->maximumTemperature && (*record->maximumTemperature < -50 || *record->maximumTemperature > 120)) __builtin_trap();
    }
    (void)BatteryHealthParser::extractRecord(text, moment, BatteryHealthParser::Form::propertyList);
    return 0;
}
