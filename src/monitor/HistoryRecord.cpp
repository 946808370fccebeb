#include "monitor/HistoryRecord.h"

#include "monitor/RecordJson.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace recordjson;

std::optional<QByteArray> encodeHistoryLine(const HistoryRecord& r)
{
    QJsonObject o;
    bool ok = putDouble(o, QStringLiteral("time"), r.time.seconds);
    ok = ok && putDouble(o, QStringLiteral("cpu"), r.cpu);
    ok = ok && putDouble(o, QStringLiteral("memory"), r.memory);
    putInt(o, QStringLiteral("pressureLevel"), r.pressureLevel);
    ok = ok && putDouble(o, QStringLiteral("temperature"), r.temperature);
    ok = ok && putDouble(o, QStringLiteral("battery"), r.battery);
    ok = ok && putDouble(o, QStringLiteral("down"), r.down);
    ok = ok && putDouble(o, QStringLiteral("up"), r.up);
    ok = ok && putDouble(o, QStringLiteral("diskRead"), r.diskRead);
    ok = ok && putDouble(o, QStringLiteral("diskWrite"), r.diskWrite);
    putString(o, QStringLiteral("topApp"), r.topApp);
    ok = ok && putDouble(o, QStringLiteral("gpu"), r.gpu);
    ok = ok && putDouble(o, QStringLiteral("power"), r.power);
    putInt(o, QStringLiteral("thermalLevel"), r.thermalLevel);
    ok = ok && putDouble(o, QStringLiteral("storageFreeFraction"), r.storageFreeFraction);
    ok = ok && putDouble(o, QStringLiteral("peakTemperature"), r.peakTemperature);
    if (!ok) return std::nullopt;
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HistoryRecord> decodeHistoryLine(const QByteArray& line)
{
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();

    auto time = requiredDouble(o, QStringLiteral("time"));
    auto cpu = requiredDouble(o, QStringLiteral("cpu"));
    auto memory = requiredDouble(o, QStringLiteral("memory"));
    auto down = requiredDouble(o, QStringLiteral("down"));
    auto up = requiredDouble(o, QStringLiteral("up"));
    auto diskRead = requiredDouble(o, QStringLiteral("diskRead"));
    auto diskWrite = requiredDouble(o, QStringLiteral("diskWrite"));
    if (!time || !cpu || !memory || !down || !up || !diskRead || !diskWrite) return std::nullopt;

    HistoryRecord r;
    r.time = Date{*time};
    r.cpu = *cpu;
    r.memory = *memory;
    r.down = *down;
    r.up = *up;
    r.diskRead = *diskRead;
    r.diskWrite = *diskWrite;
    if (!optionalInt(o, QStringLiteral("pressureLevel"), r.pressureLevel) ||
        !optionalDouble(o, QStringLiteral("temperature"), r.temperature) ||
        !optionalDouble(o, QStringLiteral("battery"), r.battery) ||
        !optionalString(o, QStringLiteral("topApp"), r.topApp) ||
        !optionalDouble(o, QStringLiteral("gpu"), r.gpu) ||
        !optionalDouble(o, QStringLiteral("power"), r.power) ||
        !optionalInt(o, QStringLiteral("thermalLevel"), r.thermalLevel) ||
        !optionalDouble(o, QStringLiteral("storageFreeFraction"), r.storageFreeFraction) ||
        !optionalDouble(o, QStringLiteral("peakTemperature"), r.peakTemperature))
        return std::nullopt;
    return r;
}
