#include "BinaryPlistWriter.h"
#include "FakeUsbmuxd.h"
#include "HonestReplies.h"
#include "HostileReplies.h"
#include "MemoryStream.h"
#include "TestEnvironment.h"
#include "iphone/link/USBMux.h"
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using fakeiphone::FakeUsbmuxd;
using iphone::DeviceError;
using iphone::USBMuxFailure;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace USBMux = iphone::USBMux;

namespace {

USBMuxFailure muxFailure(const DeviceError& e)
{
    const auto* f = std::get_if<USBMuxFailure>(&e);
    return f ? *f : USBMuxFailure{USBMuxFailure::Kind::unavailable, 12345};
}

const USBMuxFailure closed{USBMuxFailure::Kind::closed};
const USBMuxFailure notPaired{USBMuxFailure::Kind::notPaired};

PlistDict record()
{
    return PlistDict{{"HostID", "HOST-1"},
                     {"SystemBUID", "BUID-1"},
                     {"HostCertificate", QByteArray("-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n")},
                     {"HostPrivateKey", QByteArray("key")},
                     {"DeviceCertificate", QByteArray("\x30\x82", 2)},
                     {"WiFiMACAddress", "00:00:00:00:00:00"}};
}

class USBMuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testenv::testPath("");
        ASSERT_TRUE(QDir().mkpath(folder));
        fake = std::make_unique<FakeUsbmuxd>(folder);
        endpoint.path = fake->socketPath();
        endpoint.timeout = 300ms;
    }

    QString folder;
    std::unique_ptr<FakeUsbmuxd> fake;
    USBMux::Endpoint endpoint;
};

}  // namespace

TEST_F(USBMuxTest, ListsUsbDevicesInTheDaemonsOrder)
{
    PlistValue noSerial = FakeUsbmuxd::usbEntry(7, "X");
    noSerial.dict()->set("Properties", PlistDict{{"ConnectionType", "USB"}});
    PlistValue textId = FakeUsbmuxd::usbEntry(8, "Y");
    textId.dict()->set("DeviceID", "8");
    fake->setDeviceList(PlistArray{FakeUsbmuxd::usbEntry(9, "NET", "Network"), noSerial, textId,
                                   FakeUsbmuxd::usbEntry(5, "UDID-5"), PlistValue("not a dict"),
                                   FakeUsbmuxd::usbEntry(3, "UDID-3")});
    for (bool binary : {false, true}) {
        fake->setBinaryReplies(binary);
        auto devices = USBMux::listDevices(endpoint);
        ASSERT_TRUE(devices.ok());
        EXPECT_EQ(devices.value(), (QList<USBMux::Device>{{5, "UDID-5"}, {3, "UDID-3"}}));
    }
    const auto requests = fake->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(*requests[0].string("MessageType"), "ListDevices");
    EXPECT_EQ(*requests[0].string("ProgName"), "Kestrova");
    EXPECT_EQ(*requests[0].string("ClientVersionString"), "Kestrova");
}

TEST_F(USBMuxTest, MissingDeviceListIsAnEmptyList)
{
    fake->setDeviceList(std::nullopt);
    auto devices = USBMux::listDevices(endpoint);
    ASSERT_TRUE(devices.ok());
    EXPECT_TRUE(devices.value().isEmpty());
}

TEST_F(USBMuxTest, ReplyLengthBounds)
{
    struct Row {
        std::uint32_t length;
        bool plistError;
    };
    for (Row row : {Row{15, false}, Row{16, true}, Row{16'777'217, false}, Row{0xFFFFFFFF, false}}) {
        fake->setFault(FakeUsbmuxd::Fault::badLength, row.length);
        auto devices = USBMux::listDevices(endpoint);
        ASSERT_FALSE(devices.ok()) << row.length;
        if (row.plistError)
            EXPECT_TRUE(std::holds_alternative<platform::PlistError>(devices.error())) << row.length;
        else
            EXPECT_EQ(muxFailure(devices.error()), closed) << row.length;
    }
    fake->setFault(FakeUsbmuxd::Fault::closeMidReply);
    EXPECT_EQ(muxFailure(USBMux::listDevices(endpoint).error()), closed);
}

// A device list is held to what the most devices it is sized for honestly take, each with the richest
// entry a daemon sends: such a list reads whole up to the bound's last byte, a longer one is refused by
// its length before it is read, and a hostile one within the bound decodes to little.
TEST_F(USBMuxTest, DeviceListsUpToTheirBound)
{
    const std::uint32_t bound = USBMux::maxDeviceListReply;
    auto honestList = [](bool network) {
        PlistArray entries;
        for (int id = 1; id <= USBMux::mostListedDevices; ++id)
            entries.push_back(fakeiphone::honest::attachedDevice(id, network));
        return platform::writeXmlPropertyList(PlistValue(PlistDict{{"DeviceList", entries}})).value();
    };
    const QByteArray cables = honestList(false), network = honestList(true);
    ASSERT_LE(cables.size() + 16, qsizetype(bound));
    ASSERT_LE(network.size() + 16, qsizetype(bound));
    // Spaces after the document, up to the bound and one past it.
    const QByteArray atBound = cables + QByteArray(bound - 16 - cables.size(), ' ');
    const QByteArray pastBound = atBound + ' ';
    struct Row {
        const char* name;
        QByteArray payload;
        std::optional<qsizetype> devices;  // none: the listing fails
        std::optional<DeviceError> failure;
    };
    const Row rows[] = {
        {"MostDevicesOnCables", cables, USBMux::mostListedDevices, {}},
        {"MostDevicesOnTheNetwork", network, 0, {}},  // listed by the daemon, never read
        {"MostDevicesUpToTheBound", atBound, USBMux::mostListedDevices, {}},
        {"OneBytePastTheBound", pastBound, {}, closed},
        {"MegabyteOfReferences", fakeiphone::hostile::deviceListIntegers(), {}, closed},
        {"ReferencesUpToTheBound", fakeiphone::hostile::deviceListIntegers(bound - 16), 0, {}},
        {"OneDeviceReferencedUpToTheBound", fakeiphone::hostile::deviceListOfOneDevice(bound - 16), {},
         platform::PlistError{platform::PlistError::Reason::tooLarge}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake->setDeviceListReply(row.payload);
        const auto listed = USBMux::listDevices(endpoint);
        ASSERT_EQ(listed.ok(), row.devices.has_value());
        if (listed) EXPECT_EQ(listed.value().size(), *row.devices);
        else EXPECT_EQ(listed.error(), *row.failure);

        // What the same reply costs the request: one past the bound stays unread, one within it takes
        // a few megabytes at most to decode.
        fakeiphone::MemoryStream stream;
        stream.incoming = QByteArray(16, '\0') + row.payload;
        qToLittleEndian<quint32>(quint32(stream.incoming.size()), stream.incoming.data());
        platform::PlistAccount account;
        (void)USBMux::request(stream, PlistDict{{"MessageType", "ListDevices"}}, bound, &account);
        EXPECT_EQ(stream.incoming.size(), row.payload.size() > qsizetype(bound - 16) ? row.payload.size() : 0);
        EXPECT_LE(account.spent, std::size_t(10) << 20);
    }
}

TEST_F(USBMuxTest, StalledDaemonEndsWithClosedAfterTheTimeout)
{
    fake->setFault(FakeUsbmuxd::Fault::stall);
    const auto started = std::chrono::steady_clock::now();
    auto devices = USBMux::listDevices(endpoint);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(devices.ok());
    EXPECT_EQ(muxFailure(devices.error()), closed);
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 5s);  // about the timeout, not forever
}

TEST_F(USBMuxTest, ConnectSwapsThePortAndHandsTheSocketOver)
{
    std::atomic<int> handedPort{-1};
    fake->setPortHandler([&](int fd, std::uint16_t port) {
        handedPort = port;
        fakeiphone::sendAll(fd, "hello");
    });
    auto socket = USBMux::connect(4, 62078, endpoint);
    ASSERT_TRUE(socket.ok());
    auto greeting = socket.value()->read(5);
    ASSERT_TRUE(greeting.ok());
    EXPECT_EQ(greeting.value(), "hello");
    EXPECT_EQ(handedPort.load(), 62078);
    const auto sent = fake->requests().back();
    EXPECT_EQ(sent.int64("PortNumber"), 32498);
    EXPECT_EQ(sent.int64("DeviceID"), 4);
}

TEST_F(USBMuxTest, ConnectRefusals)
{
    fake->setConnectNumber(3);
    auto refused = USBMux::connect(1, 62078, endpoint);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(muxFailure(refused.error()), (USBMuxFailure{USBMuxFailure::Kind::refused, 3}));
    EXPECT_EQ(iphone::sentence(refused.error()), QString::fromUtf8("iPhone 拒绝了连接（3）"));

    fake->setConnectNumber(std::nullopt);
    EXPECT_EQ(muxFailure(USBMux::connect(1, 62078, endpoint).error()), (USBMuxFailure{USBMuxFailure::Kind::refused, -1}));
}

TEST_F(USBMuxTest, PairRecordsInEitherForm)
{
    const PlistValue full(record());
    fake->setPairRecord("XML", platform::writeXmlPropertyList(full).value());
    fake->setPairRecord("BIN", fakeiphone::writeBinaryPlist(full));
    for (const char* udid : {"XML", "BIN"}) {
        auto r = USBMux::readPairRecord(udid, endpoint);
        ASSERT_TRUE(r.ok()) << udid;
        EXPECT_EQ(r.value().hostID, "HOST-1");
        EXPECT_EQ(r.value().systemBUID, "BUID-1");
        EXPECT_EQ(r.value().hostPrivateKey, "key");
        EXPECT_EQ(r.value().deviceCertificate, QByteArray("\x30\x82", 2));
        EXPECT_EQ(*fake->requests().back().string("PairRecordID"), udid);
    }
}

TEST_F(USBMuxTest, UnusablePairRecords)
{
    PlistDict noDeviceCert = record();
    noDeviceCert.remove("DeviceCertificate");
    PlistDict textKey = record();
    textKey.set("HostPrivateKey", "key");
    fake->setPairRecord("NODEV", platform::writeXmlPropertyList(PlistValue(noDeviceCert)).value());
    fake->setPairRecord("TEXTKEY", platform::writeXmlPropertyList(PlistValue(textKey)).value());
    fake->setPairRecord("ARRAY", platform::writeXmlPropertyList(PlistValue(PlistArray{})).value());
    for (const char* udid : {"NODEV", "TEXTKEY", "ARRAY", "UNKNOWN"})
        EXPECT_EQ(muxFailure(USBMux::readPairRecord(udid, endpoint).error()), notPaired) << udid;

    fake->setPairRecord("GARBAGE", "not a property list");
    auto garbage = USBMux::readPairRecord("GARBAGE", endpoint);
    ASSERT_FALSE(garbage.ok());
    EXPECT_TRUE(std::holds_alternative<platform::PlistError>(garbage.error()));
}

TEST_F(USBMuxTest, SocketPathIsCutAt103Bytes)
{
    // A daemon whose socket path is exactly 103 bytes long is reached through a longer path that
    // starts with it.
    QString dir = QDir::tempPath() + "/k";
    dir += QString(103 - int(dir.size()) - int(QString("/usbmuxd").size()), 'x');
    ASSERT_TRUE(QDir().mkpath(dir));
    {
        FakeUsbmuxd longFake(dir);
        ASSERT_EQ(longFake.socketPath().size(), 103);
        USBMux::Endpoint cut{longFake.socketPath() + "-and-more", 300ms, {}};
        EXPECT_TRUE(USBMux::listDevices(cut).ok());
    }
    QDir(dir).removeRecursively();
    USBMux::Endpoint missing{folder + "/nothing-here", 300ms, {}};
    EXPECT_EQ(muxFailure(USBMux::listDevices(missing).error()), USBMuxFailure{USBMuxFailure::Kind::unavailable});
}

// The deadline of an endpoint holds for every socket opened through it, from the connect on.
TEST_F(USBMuxTest, AnEndpointOutOfTimeOpensNothing)
{
    endpoint.deadline = std::chrono::steady_clock::now() - 1ms;
    EXPECT_EQ(muxFailure(USBMux::listDevices(endpoint).error()), USBMuxFailure{USBMuxFailure::Kind::closed});
    EXPECT_EQ(muxFailure(USBMux::connect(7, 62078, endpoint).error()), USBMuxFailure{USBMuxFailure::Kind::closed});
    EXPECT_TRUE(fake->requests().empty());
    endpoint.deadline = std::chrono::steady_clock::now() + 10s;
    EXPECT_TRUE(USBMux::listDevices(endpoint).ok());
}

TEST(SocketStream, WriteToAGonePeerFailsWithoutKillingTheProcess)
{
    std::signal(SIGPIPE, SIG_DFL);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ::close(pair[1]);
    iphone::SocketStream stream(pair[0]);
    auto failed = stream.write(QByteArray(1 << 20, 'x'));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(muxFailure(*failed), closed);
    EXPECT_TRUE(stream.read(0).ok());  // a read of nothing does not touch the socket
    EXPECT_EQ(muxFailure(stream.read(1).error()), closed);
}

TEST(SocketStream, ClosesItsDescriptorOnce)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    {
        iphone::SocketStream stream(pair[0]);
        stream.close();
        EXPECT_TRUE(stream.isClosed());
        // The number is free again; a new descriptor may take it and must survive the second close
        // and the destructor.
        int again[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, again), 0);
        ASSERT_EQ(again[0], pair[0]);
        stream.close();
        pair[0] = again[0];
        ::close(again[1]);
    }
    EXPECT_EQ(::fcntl(pair[0], F_GETFD), FD_CLOEXEC);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(SocketStreamDeathTest, ShutdownAtQuitEndsABlockingRead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int pair[2];
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
            auto stream = std::make_shared<iphone::SocketStream>(pair[0]);
            std::thread reader([stream] { std::_Exit(stream->read(1).ok() ? 1 : 0); });
            std::this_thread::sleep_for(100ms);
            iphone::SocketStream::shutdownAll();
            reader.join();
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}
