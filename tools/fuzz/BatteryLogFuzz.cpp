// libFuzzer target for the analytics-log battery parser: any bytes, decoded as the import decodes them.
#include "batterylog/BatteryHealthParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Date moment = Date::fromUnix(1800000000);
    const auto result = BatteryHealthParser::parse(text, moment);
    if (const auto* record = std::get_if<BatteryHealthRecord>(&result)) {
        if (record->cycleCount < 0 || record->cycleCount > 100000) __builtin_trap();
        if (record->importedAt != moment) __builtin_trap();
        if (record->maximumTemperature && (*record->maximumTemperature < -50 || *record->maximumTemperature > 120)) __builtin_trap();
    }
    (void)BatteryHealthParser::extractRecord(text, moment, BatteryHealthParser::Form::propertyList);
    return 0;
}
