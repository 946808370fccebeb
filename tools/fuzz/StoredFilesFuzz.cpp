// libFuzzer target: the program's own stored files as a disk, another version or a person may leave
// them. The first byte picks the file; whatever reads is written and must read back the same, and every
// text a view draws must come back as one short clean line.
#include "iphone/check/IPhoneCheckArchive.h"
#include "listening/ListeningReport.h"
#include "monitor/HistoryRecord.h"
#include "monitor/MacAlertEvent.h"
#include "monitor/RecordJson.h"
#include "platform/Graphemes.h"
#include "speedtest/SpeedTestHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

namespace {

// A clean line is what cleaning it again leaves.
void mustBeCleanLine(const std::optional<QString>& text, qsizetype count)
{
    if (text && platform::boundedLine(*text, count) != *text) std::abort();
}

void historyLine(const QByteArray& line)
{
    const auto record = decodeHistoryLine(line);
    if (!record) return;
    mustBeCleanLine(record->topApp, recordjson::longestName);
    const auto written = encodeHistoryLine(*record);
    if (!written) return;  // a number that is not finite is never written
    if (!written->endsWith('\n') || decodeHistoryLine(written->chopped(1)) != record) std::abort();
}

void alertEvents(const QByteArray& file)
{
    const QJsonDocument doc = QJsonDocument::fromJson(file);
    for (const QJsonValue& v : doc.array()) {
        const auto event = eventFromJson(v);
        if (!event) continue;
        mustBeCleanLine(event->topApp, recordjson::longestName);
        const auto written = eventToJson(*event);
        if (!written) continue;
        const QJsonDocument again = QJsonDocument::fromJson(QJsonDocument(QJsonArray{*written}).toJson());
        if (eventFromJson(again.array().first()) != event) std::abort();
    }
}

void speedTests(const QByteArray& file)
{
    const auto records = speedtest::decodeRecords(file);
    if (!records) return;
    for (const speedtest::SpeedTestRecord& r : *records) mustBeCleanLine(r.network, 64);
    if (speedtest::decodeRecords(speedtest::encodeRecords(*records)) != records) std::abort();
}

void listeningReport(const QByteArray& file)
{
    const auto report = listening::ListeningReport::decode(file);
    if (!report) return;
    for (const listening::ListeningDevice& d : report->devices) mustBeCleanLine(d.name, 128);
    const auto written = report->encode();
    if (!written) return;
    if (listening::ListeningReport::decode(*written) != report) std::abort();
}

void checkArchive(const QByteArray& file)
{
    const auto list = iphone::IPhoneCheckArchive::decode(file);
    if (!list) return;
    const auto written = iphone::IPhoneCheckArchive::encode(*list);
    if (!written) return;
    if (iphone::IPhoneCheckArchive::decode(*written) != list) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const QByteArray file(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0: historyLine(file); break;
    case 1: alertEvents(file); break;
    case 2: speedTests(file); break;
    case 3: listeningReport(file); break;
    case 4: checkArchive(file); break;
    }
    return 0;
}
