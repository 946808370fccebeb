// Our usbmuxd client against Debian's own daemon: a peer we did not write checks our framing and our
// codec, up to Connect (there is no device behind it). Runs only as root with the system socket free.
#include "BinaryPlistWriter.h"
#include "iphone/link/USBMux.h"
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using iphone::USBMuxFailure;
using platform::PlistDict;
using platform::PlistValue;
namespace USBMux = iphone::USBMux;

namespace {

const QString socketPath = QStringLiteral("/var/run/usbmuxd");
const QString pidPath = QStringLiteral("/var/run/usbmuxd.pid");
const QString recordFolder = QStringLiteral("/var/lib/lockdown");

bool someoneListens()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, "/var/run/usbmuxd", sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

PlistDict record(const QString& hostId)
{
    return PlistDict{{"DeviceCertificate", QByteArray("-----BEGIN CERTIFICATE-----\nREVW\n-----END CERTIFICATE-----\n")},
                     {"HostCertificate", QByteArray("-----BEGIN CERTIFICATE-----\nSE9TVA==\n-----END CERTIFICATE-----\n")},
                     {"HostID", hostId},
                     {"HostPrivateKey", QByteArray("-----BEGIN RSA PRIVATE KEY-----\nS0VZ\n-----END RSA PRIVATE KEY-----\n")},
                     {"SystemBUID", "KESTROVA-TEST-BUID"}};
}

}  // namespace

TEST(SystemDaemon, ListsReadsRecordsAndRefusesConnect)
{
    const QString daemon = QStandardPaths::findExecutable("usbmuxd", {"/usr/sbin", "/sbin", "/usr/bin"});
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the system's usbmuxd";
    if (daemon.isEmpty()) GTEST_SKIP() << "usbmuxd is not installed";
    if (someoneListens()) GTEST_SKIP() << "another usbmuxd already serves " << socketPath.toStdString();

    QProcess proc;
    proc.setProgram(daemon);
    proc.setArguments({"-f", "-n"});
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start();
    ASSERT_TRUE(proc.waitForStarted(5000));

    const QString tag = QUuid::createUuid().toString(QUuid::Id128).toUpper().left(12);
    const QString xmlUdid = "KESTROVATEST" + tag + "X";
    const QString binUdid = "KESTROVATEST" + tag + "B";
    const bool madeFolder = !QDir(recordFolder).exists();
    QDir().mkpath(recordFolder);
    const QString xmlFile = recordFolder + "/" + xmlUdid + ".plist";
    const QString binFile = recordFolder + "/" + binUdid + ".plist";
    auto cleanUp = qScopeGuard([&] {
        proc.terminate();
        if (!proc.waitForFinished(5000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        QFile::remove(xmlFile);
        QFile::remove(binFile);
        if (madeFolder) QDir().rmdir(recordFolder);
        QFile::remove(socketPath);
        QFile::remove(pidPath);
    });
    {
        QFile x(xmlFile), b(binFile);
        ASSERT_TRUE(x.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        x.write(platform::writeXmlPropertyList(PlistValue(record("HOST-XML"))).value());
        b.write(fakeiphone::writeBinaryPlist(PlistValue(record("HOST-BIN"))));
    }

    for (int i = 0; i < 100 && !someoneListens(); ++i) QThread::msleep(50);
    ASSERT_TRUE(someoneListens()) << "usbmuxd did not open its socket";

    USBMux::Endpoint endpoint;  // the system path
    endpoint.timeout = 5000ms;
    auto devices = USBMux::listDevices(endpoint);
    ASSERT_TRUE(devices.ok()) << iphone::sentence(devices.error()).toStdString();
    EXPECT_TRUE(devices.value().isEmpty());

    auto fromXml = USBMux::readPairRecord(xmlUdid, endpoint);
    ASSERT_TRUE(fromXml.ok()) << iphone::sentence(fromXml.error()).toStdString();
    EXPECT_EQ(fromXml.value().hostID, "HOST-XML");
    EXPECT_EQ(fromXml.value().systemBUID, "KESTROVA-TEST-BUID");
    auto fromBinary = USBMux::readPairRecord(binUdid, endpoint);
    ASSERT_TRUE(fromBinary.ok()) << iphone::sentence(fromBinary.error()).toStdString();
    EXPECT_EQ(fromBinary.value().hostID, "HOST-BIN");
    EXPECT_EQ(fromBinary.value().hostPrivateKey, *record("").data("HostPrivateKey"));

    auto unknown = USBMux::readPairRecord("KESTROVATEST" + tag + "U", endpoint);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(std::get<USBMuxFailure>(unknown.error()).kind, USBMuxFailure::Kind::notPaired);

    auto connect = USBMux::connect(1, 62078, endpoint);
    ASSERT_FALSE(connect.ok());
    const auto& refused = std::get<USBMuxFailure>(connect.error());
    EXPECT_EQ(refused.kind, USBMuxFailure::Kind::refused);
    EXPECT_GT(refused.number, 0);
}
