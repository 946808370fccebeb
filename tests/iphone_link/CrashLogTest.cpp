#include "MemoryStream.h"
#include "iphone/link/AFCClient.h"
#include "iphone/link/IPhoneReader.h"

#include <gtest/gtest.h>

#include <QDateTime>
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

}  // namespace

TEST(AFCClient, NumbersPacketsAndListsFolders)
{
    auto stream = std::make_shared<MemoryStream>();
    stream->incoming = afcPacket(2, QByteArray(".\0..\0a.ips\0\0b.ips\0\xff\xfe\0", 22))
        + afcPacket(1, QByteArray("\0\0\0\0\0\0\0\0", 8));
    AFCClient afc(stream);
    auto first = afc.listDirectory("/");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), (QStringList{"a.ips", "b.ips"}));
    auto second = afc.listDirectory("/Retired");
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.value().isEmpty());  // a status reply, not data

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
    const CrashLogSummary s = IPhoneReader::summarizeCrashLogs(names, now);
    EXPECT_EQ(s.kernelPanics, 3);
    EXPECT_EQ(s.recentKernelPanics, 1);
    EXPECT_EQ(s.systemResets, 2);
    EXPECT_EQ(s.appCrashes, 2);
    EXPECT_EQ(s.oldest, utc(2019, 5, 6));

    EXPECT_EQ(IPhoneReader::summarizeCrashLogs({"panic-full-2023-12-20.ips"}, now).recentKernelPanics, 0);
    EXPECT_EQ(IPhoneReader::summarizeCrashLogs({"panic-full-2023-12-22.ips"}, now).recentKernelPanics, 1);
    EXPECT_EQ(IPhoneReader::summarizeCrashLogs({}, now), CrashLogSummary{});
}
