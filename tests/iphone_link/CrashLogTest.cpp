#include "FakeUsbmuxd.h"
#include "HostileReplies.h"
#include "MemoryStream.h"
#include "TestEnvironment.h"
#include "iphone/link/AFCClient.h"
#include "iphone/link/IPhoneReader.h"
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <atomic>
#include <QTimeZone>
#include <QtEndian>

using fakeiphone::MemoryStream;
using iphone::AFCClient;
using iphone::CrashLogSummary;
using iphone::USBMuxFailure;
namespace IPhoneReader = iphone::IPhoneReader;

namespace {

QByteArray afcPacket(std::uint64_t operation, const QByteArray& data, const char* magic = "CFA6LPAA",
                     std::optional<std::uint64_t> entire = {}, std::optional<std::uint64_t> thisLength = {})
{
    QByteArray p(40, '\0');
    std::memcpy(p.data(), magic, 8);
    qToLittleEndian<quint64>(entire.value_or(40 + std::uint64_t(data.size())), p.data() + 8);
    qToLittleEndian<quint64>(thisLength.value_or(40 + std::uint64_t(data.size())), p.data() + 16);
    qToLittleEndian<quint64>(99, p.data() + 24);
    qToLittleEndian<quint64>(operation, p.data() + 32);
    return p + data;
}

Date utc(int y, int m, int d)
{
    return Date::fromDateTime(QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc()));
}

// Every name of a folder, which the read itself never keeps.
iphone::DeviceResult<QStringList> listing(AFCClient& afc, const QString& path)
{
    QStringList names;
    if (auto failed = afc.forEachEntry(path, [&](const QString& name) { names << name; })) return *failed;
    return names;
}

CrashLogSummary summarize(const QStringList& names, Date now)
{
    IPhoneReader::CrashLogTally tally(now);
    for (const QString& name : names) tally.add(name);
    return tally.summary();
}

}  // namespace

TEST(AFCClient, NumbersPacketsAndListsFolders)
{
    auto stream = std::make_shared<MemoryStream>();
    stream->incoming = afcPacket(2, QByteArray(".\0..\0a.ips\0\0b.ips\0\xff\xfe\0", 22))
        + afcPacket(1, QByteArray("\0\0\0\0\0\0\0\0", 8));
    AFCClient afc(stream);
    auto first = listing(afc, "/");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), (QStringList{"a.ips", "b.ips"}));
    // A status reply in place of the names: the folder was not listed.
    auto second = listing(afc, "/Retired");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(std::get<USBMuxFailure>(second.error()).kind, USBMuxFailure::Kind::closed);

    const QByteArray& out = stream->outgoing;
    EXPECT_EQ(out.left(8), "CFA6LPAA");
    EXPECT_EQ(qFromLittleEndian<quint64>(out.constData() + 8), 42u);  // "/" and its zero byte
    EXPECT_EQ(qFromLittleEndian<quint64>(out.constData() + 24), 1u);
    EXPECT_EQ(qFromLittleEndian<quint64>(out.constData() + 32), 3u);
    EXPECT_EQ(out.mid(40, 2), QByteArray("/\0", 2));
    EXPECT_EQ(qFromLittleEndian<quint64>(out.constData() + 42 + 24), 2u);
}

TEST(AFCClient, MalformedReplyHeaders)
{
    struct Row {
        const char* name;
        QByteArray reply;
    };
    const Row rows[] = {
        {"Magic", afcPacket(2, "x", "CFA6LPAB")},
        {"Entire39", afcPacket(2, {}, "CFA6LPAA", 39, 39)},
        {"EntireTooLong", afcPacket(2, {}, "CFA6LPAA", 67'108'864, 40)},
        {"ThisPastEntire", afcPacket(2, "x", "CFA6LPAA", 41, 42)},
        {"ThisBelow40", afcPacket(2, "x", "CFA6LPAA", 41, 39)},
    };
    for (const Row& row : rows) {
        auto stream = std::make_shared<MemoryStream>();
        stream->incoming = row.reply + QByteArray(64, '\0');
        AFCClient afc(stream);
        auto r = afc.transact(3, "/");
        ASSERT_FALSE(r.ok()) << row.name;
        EXPECT_EQ(std::get<USBMuxFailure>(r.error()).kind, USBMuxFailure::Kind::closed) << row.name;
    }
}

// A folder is counted as its names are split off the reply, none kept, and refused past what any
// real crash folder's listing takes, past the read's deadline, or when the device answers with its
// error status in place of the names: the listing's own accounting shows what it held on the way.
TEST(AFCClient, ListingsPastTheirBoundsAreRefusedKeepingLittle)
{
    QByteArray honest;
    for (int i = 0; i < 600; ++i) honest += "MyApp-2024-01-02-" + QByteArray::number(100000 + i) + ".ips" + '\0';
    // A folder never emptied: twenty thousand names of the usual length, after "." and "..".
    QByteArray twentyThousand(".\0..\0", 5);
    const char* const kinds[] = {"panic-full-2026-11-02-", "SystemMemoryReset-2026-09-01-", "MyApp-2026-11-02-",
                                 "JetsamEvent-2026-11-02-"};
    for (int i = 0; i < 20'000; ++i) twentyThousand += kinds[i % 4] + QByteArray::number(100000 + i) + ".ips" + '\0';
    // Names of 255 bytes (the longest a file name can be) filling the bound exactly, and one byte past it.
    const QByteArray longest = QByteArray(255, 'x') + '\0';
    const QByteArray atBound = longest.repeated(AFCClient::maxListingBytes / longest.size());
    ASSERT_EQ(atBound.size(), AFCClient::maxListingBytes);
    const QByteArray pastBound = atBound + 'x';
    using Clock = std::chrono::steady_clock;
    CrashLogSummary honestCounts;
    honestCounts.appCrashes = 600;
    honestCounts.oldest = utc(2024, 1, 2);
    CrashLogSummary twentyThousandCounts{5000, 5000, 5000, 5000, utc(2026, 9, 1)};
    struct Row {
        const char* name;
        QByteArray data;
        std::optional<Clock::time_point> deadline;
        bool refused;
        qsizetype bytesKept, names;
        CrashLogSummary counts;  // of the names visited
        std::uint64_t operation = AFCClient::opData;  // of the reply
    };
    const Row rows[] = {
        {"HonestFolder", honest, {}, false, honest.size(), 600, honestCounts},
        {"TwentyThousandNames", twentyThousand, {}, false, twentyThousand.size(), 20'000, twentyThousandCounts},
        {"LongestNamesAtTheBound", atBound, {}, false, atBound.size(), atBound.size() / longest.size(), {}},
        {"OneBytePastTheBound", pastBound, {}, true, 0, 0, {}},  // refused unread
        {"SixtyMegabytes", fakeiphone::hostile::oneLetterNames(), {}, true, 0, 0, {}},
        {"HonestFolderPastTheDeadline", honest, Clock::now() - std::chrono::seconds(1), true, honest.size(), 255, {}},
        // Status 8, no such object: AFC's error for a folder it cannot list.
        {"ErrorStatusInPlaceOfNames", QByteArray("\x08\0\0\0\0\0\0\0", 8), {}, true, 0, 0, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto stream = std::make_shared<MemoryStream>();
        stream->incoming = afcPacket(row.operation, row.data);
        stream->until = row.deadline;
        AFCClient afc(stream);
        AFCClient::Listing account;
        qsizetype visited = 0;
        IPhoneReader::CrashLogTally tally(utc(2026, 11, 20));
        const auto failed = afc.forEachEntry("/", [&](const QString& name) {
            ++visited;
            tally.add(name);
        }, &account);
        ASSERT_EQ(failed.has_value(), row.refused);
        if (failed) {
            EXPECT_EQ(std::get<USBMuxFailure>(*failed).kind, USBMuxFailure::Kind::closed);
        } else {
            EXPECT_EQ(tally.summary(), row.counts);
        }
        EXPECT_EQ(visited, row.names);
        EXPECT_EQ(account.bytesKept, row.bytesKept);
        EXPECT_EQ(account.names, row.names);
        EXPECT_LE(account.bytesKept, AFCClient::maxListingBytes);
    }
}

TEST(CrashLogs, CountsByName)
{
    const Date now = utc(2024, 1, 20);
    const QStringList names = {
        "panic-full-2024-01-02-101010.ips",    // recent panic
        "panic-base-2023-11-01.ips",           // old panic
        "panic-full.ips",                      // panic without a date: never recent
        "SystemMemoryReset-2024-01-02.ips",    // reset only
        "WatchdogReset.log",
        "MyApp-2024-01-02.ips",                // app crash
        "JetsamEvent-2024-01-02.ips",          // excluded prefix
        "MyApp_resource-2024-01-02.ips",       // resource report
        "MyApp-2024-01-02.synced",             // not an .ips
        "stacks-2019-05-06.ips",               // not counted, but the oldest date
        "Other-2024-13-40.ips",                // app crash; its date does not parse
    };
    const CrashLogSummary s = summarize(names, now);
    EXPECT_EQ(s.kernelPanics, 3);
    EXPECT_EQ(s.recentKernelPanics, 1);
    EXPECT_EQ(s.systemResets, 2);
    EXPECT_EQ(s.appCrashes, 2);
    EXPECT_EQ(s.oldest, utc(2019, 5, 6));

    EXPECT_EQ(summarize({"panic-full-2023-12-20.ips"}, now).recentKernelPanics, 0);
    // The cutoff falls on this day's midnight, which is then not later than it.
    EXPECT_EQ(summarize({"panic-full-2023-12-21.ips"}, now).recentKernelPanics, 0);
    EXPECT_EQ(summarize({"panic-full-2023-12-22.ips"}, now).recentKernelPanics, 1);
    EXPECT_EQ(summarize({}, now), CrashLogSummary{});

    // Only the first match counts, and it makes a date only when its digits are ASCII and the day exists.
    const std::pair<QString, std::optional<Date>> dated[] = {
        {"MyApp-2024-02-30.ips", std::nullopt},
        {"MyApp-0000-01-01.ips", std::nullopt},
        {QString::fromUtf8("MyApp-\u0662\u0660\u0662\u0664-\u0660\u0661-\u0660\u0662-2019-01-01.ips"), std::nullopt},
        {QString::fromUtf8("MyApp-\uFF12\uFF10\uFF12\uFF14-01-02.ips"), std::nullopt},
        {"MyApp-12024-01-02.ips", utc(2024, 1, 2)},
        {"MyApp-2024-1-02-2023-05-06.ips", utc(2023, 5, 6)},
        {"1999-12-31", utc(1999, 12, 31)},
    };
    for (const auto& [name, oldest] : dated) EXPECT_EQ(summarize({name}, now).oldest, oldest) << name.toStdString();
}

TEST(CrashLogs, MoverThenCopyServiceThroughTheDaemon)
{
    const QString folder = testenv::testPath("");
    ASSERT_TRUE(QDir().mkpath(folder));
    fakeiphone::FakeUsbmuxd mux(folder);
    std::atomic<int> afcRequests{0};
    mux.setPortHandler([&](int fd, std::uint16_t port) {
        if (port == 50001) {
            fakeiphone::sendAll(fd, "ping");
            return;
        }
        // The copy service: names for "/", a status reply for "/Retired".
        for (int i = 0; i < 2; ++i) {
            char header[40];
            if (!fakeiphone::recvAll(fd, header, 40)) return;
            const quint64 length = qFromLittleEndian<quint64>(header + 8);
            QByteArray path(qsizetype(length - 40), '\0');
            if (!fakeiphone::recvAll(fd, path.data(), std::size_t(path.size()))) return;
            ++afcRequests;
            if (path == QByteArray("/\0", 2))
                fakeiphone::sendAll(fd, afcPacket(2, QByteArray("panic-full-2024-01-02.ips\0MyApp-2024-01-03.ips\0", 48)));
            else
                fakeiphone::sendAll(fd, afcPacket(1, QByteArray(8, '\0')));
        }
    });
    auto framed = [](const platform::PlistDict& d) {
        const QByteArray xml = platform::writeXmlPropertyList(platform::PlistValue(d)).value();
        QByteArray h(4, '\0');
        qToBigEndian<quint32>(quint32(xml.size()), h.data());
        return h + xml;
    };
    MemoryStream lockdown;
    lockdown.incoming = framed(platform::PlistDict{{"Port", 50001}}) + framed(platform::PlistDict{{"Port", 50002}});
    using namespace std::chrono_literals;
    const iphone::USBMux::Endpoint endpoint{mux.socketPath(), 300ms, {}};
    auto summary = IPhoneReader::readCrashLogs(lockdown, {3, "UDID"}, {}, utc(2024, 1, 20), endpoint);
    ASSERT_TRUE(summary.ok()) << iphone::sentence(summary.error()).toStdString();
    EXPECT_EQ(summary.value().kernelPanics, 1);
    EXPECT_EQ(summary.value().recentKernelPanics, 1);
    EXPECT_EQ(summary.value().appCrashes, 1);
    EXPECT_EQ(afcRequests.load(), 2);

    // Without a copy service the step fails.
    MemoryStream refusing;
    refusing.incoming = framed(platform::PlistDict{{"Error", "InvalidService"}})
        + framed(platform::PlistDict{{"Error", "InvalidService"}});
    EXPECT_FALSE(IPhoneReader::readCrashLogs(refusing, {3, "UDID"}, {}, utc(2024, 1, 20), endpoint).ok());
}
