#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

// Field helpers shared by the records that go to disk as JSON. Qt writes a non-finite double as
// null, which would make the record unreadable later, so every writer here refuses such a number
// and the caller drops the whole record instead.
namespace recordjson {

[[nodiscard]] bool putDouble(QJsonObject& o, const QString& key, double value);
[[nodiscard]] bool putDouble(QJsonObject& o, const QString& key, const std::optional<double>& value);
void putInt(QJsonObject& o, const QString& key, int64_t value);
void putInt(QJsonObject& o, const QString& key, const std::optional<int64_t>& value);
void putString(QJsonObject& o, const QString& key, const std::optional<QString>& value);

// A required field: absent when the key is missing, null, or not a finite number (an integer for
// `requiredInt`).
std::optional<double> requiredDouble(const QJsonObject& o, const QString& key);
std::optional<int64_t> requiredInt(const QJsonObject& o, const QString& key);

// An optional field: a missing key or null leaves `out` empty; false when the value has the wrong
// type, which makes the whole record unreadable.
[[nodiscard]] bool optionalDouble(const QJsonObject& o, const QString& key, std::optional<double>& out);
[[nodiscard]] bool optionalInt(const QJsonObject& o, const QString& key, std::optional<int64_t>& out);
[[nodiscard]] bool optionalString(const QJsonObject& o, const QString& key, std::optional<QString>& out);

// A process's name as the records keep it, whatever the file or the reader gave: one clean line
// (platform::boundedLine) of at most `longestName` characters, absent when nothing of it shows, so no
// line shows a bare label. An executable's file name has at most 255 bytes, and an application's
// display name is shorter still.
inline constexpr qsizetype longestName = 256;
std::optional<QString> nameLine(const std::optional<QString>& text);
// optionalString, the text as nameLine keeps it.
[[nodiscard]] bool optionalName(const QJsonObject& o, const QString& key, std::optional<QString>& out);

}  // namespace recordjson
