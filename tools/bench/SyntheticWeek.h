#pragma once

#include "monitor/HistoryRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cmath>

namespace bench {

// One made-up minute with every field, varying smoothly so that the charts have shape.
inline HistoryRecord syntheticMinute(Date t, int i)
{
    HistoryRecord r;
    r.time = t;
    r.cpu = 0.3 + 0.25 * std::sin(i / 50.0);
    r.memory = 0.55 + 0.1 * std::sin(i / 300.0);
    r.pressureLevel = (i % 97 == 0) ? 1 : 0;
    r.temperature = 52 + 8 * std::sin(i / 40.0);
    r.battery = 0.2 + 0.7 * std::fabs(std::sin(i / 900.0));
    r.down = 40000 + 30000 * std::sin(i / 20.0);
    r.up = 9000 + 5000 * std::sin(i / 25.0);
    r.diskRead = 200000 + 150000 * std::sin(i / 33.0);
    r.diskWrite = 120000 + 100000 * std::sin(i / 45.0);
    static const char* const apps[] = {"Safari", "Xcode", "kestrova", "ffmpeg", "Slack"};
    r.topApp = QString::fromLatin1(apps[(i / 7) % 5]);
    r.gpu = 0.1 + 0.05 * std::sin(i / 60.0);
    r.power = 12 + 6 * std::sin(i / 70.0);
    r.thermalLevel = 0;
    r.storageFreeFraction = 0.42;
    r.peakTemperature = *r.temperature + 6;
    return r;
}

// A full week of minutes ending just before `now`, written as the store keeps it; the file's size,
// or −1 when it could not be written.
inline qint64 writeSyntheticWeek(const QString& folder, Date now)
{
    QByteArray file;
    for (int i = 0; i < 10080; ++i) file += *encodeHistoryLine(syntheticMinute(now - 604800 + 30 + 60.0 * i, i));
    QFile out(QDir(folder).filePath(QStringLiteral("history.jsonl")));
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return -1;
    return file.size();
}

}  // namespace bench
