#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// One closed minute of history: means over the minute's ticks, maxima and last values. One JSON
// object per line of "history.jsonl", keys equal to the field names, absent fields left out.
struct HistoryRecord {
    Date time;  // start of the minute
    double cpu = 0;
    double memory = 0;
    std::optional<int64_t> pressureLevel;
    std::optional<double> temperature;
    std::optional<double> battery;
    double down = 0;
    double up = 0;
    double diskRead = 0;
    double diskWrite = 0;
    std::optional<QString> topApp;
    std::optional<double> gpu;
    std::optional<double> power;
    std::optional<int64_t> thermalLevel;
    std::optional<double> storageFreeFraction;
    std::optional<double> peakTemperature;

    bool operator==(const HistoryRecord&) const = default;
};

// The compact JSON object followed by one line feed; absent when a number is not finite, so the
// record is never written as something it could not be read back from.
std::optional<QByteArray> encodeHistoryLine(const HistoryRecord& record);
// One line without its line feed. Needs time, cpu, memory, down, up, diskRead and diskWrite; other
// keys may be missing and unknown keys are ignored. A line with a value outside its quantity's range,
// its time included, is unreadable like a broken one; the top application comes back as one short
// clean line, or absent when nothing of it shows (recordjson::nameLine); `cleaned`, when given, tells
// whether that changed the name, so that the line is not what this program would write.
std::optional<HistoryRecord> decodeHistoryLine(const QByteArray& line, bool* cleaned = nullptr);
// The same through the full JSON reader, which decides every line; decodeHistoryLine reads the
// compact form this program writes directly (a week loads several times faster) and agrees with it.
std::optional<HistoryRecord> decodeHistoryJson(const QByteArray& line, bool* cleaned = nullptr);
// Every value inside its quantity's range (monitor/ReadingRanges.h). Each record the accumulator makes
// passes, so every minute written is read back.
bool isPlausible(const HistoryRecord& record);
