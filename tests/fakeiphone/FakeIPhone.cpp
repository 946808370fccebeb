/*
 * Simulates a phone behind a fake usbmuxd for tests. The daemon hands each connection to serve
 * with its device port, and serve dispatches to the lockdown loop or to one of a few service
 * loops. Scenario decides every reply, including faults such as a wrong host ID, a locked device,
 * stalls, raw override payloads and byte-by-byte trickling. The lockdown loop allocates ports for
 * started services in ports_, and later connections to those ports look them up. A service is
 * therefore reachable only after a StartService on lockdown. Counters and recorded requests are
 * written by the connections under mutex_ and read by the test through the accessors.
 */
#include "FakeIPhone.h"

#include "BinaryPlistWriter.h"
#include "FakeTlsDevice.h"
#include "TestPki.h"
#include "platform/plist/PropertyList.h"

#include <QtEndian>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <sys/socket.h>

namespace fakeiphone {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

constexpr std::uint16_t lockdownPort = 62078;
const QString hostID = QStringLiteral("5B1C2D3E-0000-4000-8000-00000000A11C");
const QString systemBUID = QStringLiteral("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");

QString stringOf(const PlistDict& d, const char* key)
{
    // Empty when the dictionary gives no string for the key.
    const QString* s = d.string(QLatin1String(key));
    return s ? *s : QString();
}

}  // namespace

// One connection of the device: plain, or under TLS once a session or service asked for it.
struct FakeIPhone::Channel {
    int fd = -1;
    bool binary = false;
    std::unique_ptr<FakeTlsDevice> tls;
    int trickleMs = 0;  // for the next message only

    bool send(const QByteArray& bytes)
    {
        // With trickling set, the message goes out one byte at a time with gap milliseconds
        // between bytes. exchange clears trickleMs first, so only this message is slowed.
        if (trickleMs <= 0) return tls ? tls->send(bytes) : sendAll(fd, bytes);
        const int gap = std::exchange(trickleMs, 0);
        for (char byte : bytes) {
            const QByteArray one(1, byte);
            if (!(tls ? tls->send(one) : sendAll(fd, one))) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        }
        return true;
    }
    std::optional<QByteArray> receive(std::size_t n)
    {
        if (tls) return tls->receive(n);
        QByteArray out(qsizetype(n), '\0');
        // A zero-length read succeeds at once without touching the socket.
        if (n > 0 && !recvAll(fd, out.data(), n)) return std::nullopt;
        return out;
    }
    bool startTls(bool wrongCertificate)
    {
        const TestPki& pki = TestPki::shared();
        // The wrong-certificate case presents the other device's certificate and key, which differ
        // from the DeviceCertificate that pairRecord gives the host.
        tls = std::make_unique<FakeTlsDevice>(fd, wrongCertificate ? pki.otherDeviceCertificatePem : pki.deviceCertificatePem,
                                              wrongCertificate ? pki.otherDeviceKeyPem : pki.deviceKeyPem,
                                              pki.hostCertificateSha1Pem);
        return tls->accept();
    }
    std::optional<PlistDict> readMessage()
    {
        auto header = receive(4);
        if (!header) return std::nullopt;
        const QByteArrayView field(*header);
        if (field.size() < 4) return std::nullopt;
        // Frames are a 4-byte big-endian length, then a property list. A length of zero or above
        // 16 MiB (1 << 24) ends the connection, as does a body that is not a dictionary.
        const quint32 length = qFromBigEndian<quint32>(field.data());
        if (length == 0 || length > (1u << 24)) return std::nullopt;
        auto body = receive(length);
        if (!body) return std::nullopt;
        auto parsed = platform::parsePropertyList(*body, 1u << 24);
        if (!parsed || !parsed.value().dict()) return std::nullopt;
        return *parsed.value().dict();
    }
    bool sendMessage(const PlistDict& message)
    {
        // Replies use the binary or the XML encoding according to the scenario's binaryReplies.
        return sendPayload(binary ? writeBinaryPlist(PlistValue(message))
                                  : platform::writeXmlPropertyList(PlistValue(message)).value());
    }
    bool sendPayload(const QByteArray& payload)
    {
        QByteArray packet(4, '\0');
        qToBigEndian<quint32>(quint32(payload.size()), packet.data());
        return send(packet + payload);
    }
    ~Channel()
    {
        // Sends the TLS close notification before the connection goes away.
        if (tls) tls->closeNotify();
    }
};

FakeIPhone::Scenario FakeIPhone::typical()
{
    Scenario s;
    s.values = PlistDict{
        {"ProductType", "iPhone13,2"},
        {"ProductVersion", "17.5.1"},
        {"ModelNumber", "MGJ83"},
        {"RegionInfo", "CH/A"},
        {"ActivationState", "Activated"},
        {"HardwareModel", "D53gAP"},
        {"ChipID", 0x8101},
        {"ProductionSOC", true},
        {"BasebandVersion", "5.00.00"},
        {"SIMTrayStatus", "kCTSIMSupportSIMTrayInsertedWithSIM"},
        {"UniqueChipID", PlistValue(platform::PlistInteger::fromUnsigned(0xF000000000000001ull))},
    };
    // Registry entries are keyed by the EntryClass that a relay request names.
    s.registry["AppleSmartBattery"] = PlistDict{
        {"CycleCount", 321},
        {"CurrentCapacity", 87},
        {"IsCharging", true},
        {"ExternalConnected", true},
        {"AdapterDetails", PlistDict{{"Watts", 20}, {"Name", "20W USB-C"}}},
        {"Voltage", 4200},
        {"InstantAmperage", -500},
        {"BatteryData", PlistDict{{"DesignCapacity", 2815}, {"NominalChargeCapacity", 2500}}},
    };
    s.registry["IONVMeController"] = PlistDict{
        {"Controller Characteristics",
         PlistDict{{"vendor-name", "  Toshiba\t"}, {"default-bits-per-cell", 3}, {"capacity", 128000000000LL}}},
    };
    s.registry["AppleH13CamIn"] = PlistDict{
        {"BackCameraExpected", true},
        {"BackCameraModuleSerialNumString", "DN8123"},
        {"BackSuperWideCameraExpected", true},
        {"BackSuperWideCameraModuleSerialNumString", "DN8456"},
        {"FrontCameraExpected", true},
        {"FrontCameraModuleSerialNumString", "  "},
        {"FrontIRCameraExpected", false},
        {"FrontIRCameraModuleSerialNumString", "X"},
    };
    s.cloudConfiguration = PlistDict{{"IsSupervised", true}, {"OrganizationName", "示例公司"}};
    s.profiles = QStringList{QStringLiteral("com.example.wifi"), QStringLiteral("com.example.vpn")};
    // Listed for "/" by serveCrashCopy; retiredNames is what "/Retired" lists.
    s.crashNames = {QStringLiteral("panic-full-2024-05-01-101010.000.ips"), QStringLiteral("Maps-2024-05-02-101010.ips"),
                    QStringLiteral("ResetCounter-2024-04-01-101010.ips"), QStringLiteral("Retired")};
    s.retiredNames = {QStringLiteral("Safari-2023-12-24-101010.ips")};
    return s;
}

FakeIPhone::FakeIPhone(const QString& folder, Scenario scenario)
    : scenario_(std::move(scenario)), daemon_(std::make_unique<FakeUsbmuxd>(folder))
{
    daemon_->setDeviceList(PlistArray{FakeUsbmuxd::usbEntry(scenario_.deviceId, scenario_.udid)});
    daemon_->setDeviceListReply(scenario_.deviceListReply);
    // Without paired, the daemon holds no pair record for this device.
    if (scenario_.paired) daemon_->setPairRecord(scenario_.udid, pairRecord());
    daemon_->setBinaryReplies(scenario_.binaryReplies);
    // Each connection the daemon accepts for a device port is served by serve.
    daemon_->setPortHandler([this](int fd, std::uint16_t port) { serve(fd, port); });
}

FakeIPhone::~FakeIPhone()
{
    daemon_.reset();  // joins every connection before the device's own state goes
}

QByteArray FakeIPhone::pairRecord() const
{
    const TestPki& pki = TestPki::shared();
    PlistDict record{
        {"HostID", hostID},
        {"SystemBUID", systemBUID},
        {"HostCertificate", pki.hostCertificateSha1Pem},
        {"HostPrivateKey", pki.hostKeyPkcs1Pem},
        {"DeviceCertificate", pki.deviceCertificatePem},
        {"RootCertificate", pki.rootCertificatePem},
    };
    // A host using this record sends a HostID that serveLockdown answers with InvalidHostID.
    if (scenario_.wrongHostID) record.set("HostID", QStringLiteral("00000000-0000-4000-8000-000000000000"));
    return platform::writeXmlPropertyList(PlistValue(record)).value();
}

std::vector<PlistDict> FakeIPhone::lockdownRequests() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the test can inspect it while connections keep
    // running.
    return lockdownRequests_;
}

QStringList FakeIPhone::relayClasses() const
{
    std::lock_guard lock(mutex_);
    return relayClasses_;
}

int FakeIPhone::connectsTo(std::uint16_t port) const
{
    std::lock_guard lock(mutex_);
    auto it = connects_.find(port);
    return it == connects_.end() ? 0 : it->second;
}

int FakeIPhone::openConnections() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

void FakeIPhone::serve(int fd, std::uint16_t port)
{
    QString service;
    {
        std::lock_guard lock(mutex_);
        // Counted before anything is read, so connectsTo includes connections that are refused or
        // dropped.
        ++connects_[port];
        ++open_;
        if (port != lockdownPort) {
            auto it = ports_.find(port);
            // A port not handed out by StartService leaves service empty, and the connection is
            // closed without a reply.
            if (it != ports_.end()) service = it->second;
        }
    }
    {
        // Scoped so the Channel and its TLS close are gone before open_ drops; openConnections
        // reaches zero only after teardown.
        Channel channel;
        channel.fd = fd;
        channel.binary = scenario_.binaryReplies;
        const auto found = scenario_.services.find(service);
        const bool tls = found != scenario_.services.end() && found->second.tls;
        if (port == lockdownPort) {
            serveLockdown(channel);
        } else if (!service.isEmpty() && (!tls || channel.startTls(false))) {
            if (service == QLatin1String("com.apple.mobile.diagnostics_relay")) serveRelay(channel);
            else if (service == QLatin1String("com.apple.mobile.MCInstall")) serveConfiguration(channel);
            else if (service == QLatin1String("com.apple.crashreportcopymobile")) serveCrashCopy(channel);
            else if (service == QLatin1String("com.apple.crashreportmover") && scenario_.moverPings) channel.send("ping");
        }
    }
    std::lock_guard lock(mutex_);
    --open_;
}

void FakeIPhone::serveLockdown(Channel& channel)
{
    // Serves requests until the host closes or sends a frame readMessage rejects. Every parsed
    // request is recorded first, even ones that get an error.
    while (auto message = channel.readMessage()) {
        {
            std::lock_guard lock(mutex_);
            lockdownRequests_.push_back(*message);
        }
        const QString request = stringOf(*message, "Request");
        PlistDict reply{{"Request", request}};
        bool startTls = false;
        // A raw sessionReply replaces the whole StartSession reply and skips every check and TLS.
        if (request == QLatin1String("StartSession") && !scenario_.sessionReply.isEmpty()) {
            if (!channel.sendPayload(scenario_.sessionReply)) return;
            continue;
        }
        if (request == QLatin1String("StartSession")) {
            // Checked in order: identity mismatch, then locked, then a scripted error. Only a
            // session that passes all three gets an ID and, when sessionTls is set, TLS.
            if (stringOf(*message, "HostID") != hostID || stringOf(*message, "SystemBUID") != systemBUID) {
                reply.set("Error", "InvalidHostID");
            } else if (scenario_.locked) {
                reply.set("Error", "PasswordProtected");
            } else if (!scenario_.sessionError.isEmpty()) {
                reply.set("Error", scenario_.sessionError);
            } else {
                reply.set("SessionID", "2C0B8D1E-7F6A-4E59-9C3B-1A2D3E4F5A6B");
                if (scenario_.sessionTls) reply.set("EnableSessionSSL", true);
                startTls = scenario_.sessionTls;
            }
        } else if (!channel.tls) {
            reply.set("Error", "SessionInactive");  // nothing else is served in the clear
        } else if (request == QLatin1String("GetValue")) {
            const QString domain = stringOf(*message, "Domain");
            if (domain.isEmpty()) {
                // With stallValues the host never gets a reply: the read blocks, and the
                // connection is then closed.
                if (scenario_.stallValues) {
                    (void)channel.receive(1);  // until the host gives up or goes away
                    return;
                }
                if (scenario_.valuesDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scenario_.valuesDelayMs));
                reply.set("Value", scenario_.values);
            } else if (domain == QLatin1String("com.apple.international")) {
                PlistDict v;
                // This domain always answers with a dictionary, empty when no language is set.
                if (scenario_.language) v.set("Language", *scenario_.language);
                reply.set("Value", v);
            } else {
                reply.set("Error", "MissingValue");
            }
        } else if (request == QLatin1String("StartService")) {
            const QString name = stringOf(*message, "Service");
            const auto found = scenario_.services.find(name);
            // A service missing from the scenario is answered as a default-constructed Service.
            const Service service = found == scenario_.services.end() ? Service{} : found->second;
            reply.set("Service", name);
            // A start kind other than refused or normal gets a reply with neither a port nor an
            // error.
            if (service.start == Service::Start::refused) {
                reply.set("Error", service.error);
            } else if (service.start == Service::Start::normal) {
                std::lock_guard lock(mutex_);
                // Each started service gets a fresh port from nextPort_. The port is recorded so
                // that serve can map the later connection back to the service name.
                const std::uint16_t port = nextPort_++;
                ports_[port] = name;
                reply.set("Port", std::int64_t(port));
                if (service.tls) reply.set("EnableServiceSSL", true);
            }
        } else {
            reply.set("Error", "InvalidRequest");
        }
        // Trickling applies only to the reply to the request named in the scenario.
        if (request == scenario_.trickled) channel.trickleMs = scenario_.trickleMs;
        if (!channel.sendMessage(reply)) return;
        // The reply that enables session TLS is itself sent in the clear; the handshake starts
        // only after it.
        if (startTls && !channel.startTls(scenario_.wrongCertificate)) return;
    }
}

void FakeIPhone::serveRelay(Channel& channel)
{
    while (auto message = channel.readMessage()) {
        const QString request = stringOf(*message, "Request");
        PlistDict reply{{"Status", "Success"}};
        if (request == QLatin1String("Goodbye")) {
            // Goodbye is answered and ends the relay whether or not the send succeeded.
            channel.sendMessage(reply);
            return;
        }
        // A raw relayReply replaces every IORegistry reply, and no class is recorded.
        if (request == QLatin1String("IORegistry") && !scenario_.relayReply.isEmpty()) {
            if (!channel.sendPayload(scenario_.relayReply)) return;
            continue;
        }
        if (request == QLatin1String("IORegistry")) {
            const QString entryClass = stringOf(*message, "EntryClass");
            {
                std::lock_guard lock(mutex_);
                relayClasses_.append(entryClass);
            }
            auto it = scenario_.registry.find(entryClass);
            PlistDict diagnostics;
            // An unknown class still succeeds, with an empty Diagnostics dictionary.
            if (it != scenario_.registry.end()) diagnostics.set("IORegistry", it->second);
            reply.set("Diagnostics", diagnostics);
        } else {
            reply.set("Status", "UnknownRequest");
        }
        if (!channel.sendMessage(reply)) return;
    }
}

void FakeIPhone::serveConfiguration(Channel& channel)
{
    while (auto message = channel.readMessage()) {
        const QString type = stringOf(*message, "RequestType");
        PlistDict reply{{"Status", "Acknowledged"}};
        // Every request is Acknowledged. Data is attached only for the two known types, and only
        // when the scenario provides it.
        if (type == QLatin1String("GetCloudConfiguration") && scenario_.cloudConfiguration) {
            reply.set("CloudConfiguration", *scenario_.cloudConfiguration);
        } else if (type == QLatin1String("GetProfileList") && scenario_.profiles) {
            PlistArray ids;
            for (const QString& id : *scenario_.profiles) ids.push_back(PlistValue(id));
            reply.set("OrderedIdentifiers", ids);
        }
        if (!channel.sendMessage(reply)) return;
    }
}

void FakeIPhone::serveCrashCopy(Channel& channel)
{
    for (;;) {
        auto header = channel.receive(40);
        if (!header) return;
        const QByteArrayView fields(*header);
        // A 40-byte header: an 8-byte magic, then little-endian fields. They are the whole length
        // at 8, the header length at 16, a packet number at 24 and the operation at 32.
        if (fields.size() < 40 || std::memcmp(fields.data(), "CFA6LPAA", 8) != 0) return;
        const quint64 entire = qFromLittleEndian<quint64>(fields.data() + 8);
        const quint64 packet = qFromLittleEndian<quint64>(fields.data() + 24);
        const quint64 operation = qFromLittleEndian<quint64>(fields.data() + 32);
        // A length below the header size or above 1 MiB ends the connection.
        if (entire < 40 || entire > (1u << 20)) return;
        auto body = channel.receive(std::size_t(entire - 40));
        if (!body) return;
        // The path runs to the first NUL; without one, left(-1) keeps the whole body.
        const QString path = QString::fromUtf8(body->left(body->indexOf('\0')));

        quint64 replyOperation = 1;  // a status
        QByteArray data(8, '\0');
        // "/" uses crashFolderFails, and every other path uses retiredFails.
        const bool fails = path == QLatin1String("/") ? scenario_.crashFolderFails : scenario_.retiredFails;
        // Operation 3 lists a folder; a raw crashListing overrides the listing of "/" only.
        if (operation == 3 && path == QLatin1String("/") && !fails && !scenario_.crashListing.isEmpty()) {
            replyOperation = 2;
            data = scenario_.crashListing;
        } else if (operation == 3 && (path == QLatin1String("/") || path == QLatin1String("/Retired")) && !fails) {
            replyOperation = 2;
            // The data is these six bytes plus each name and its NUL. For names a and bb that is 6
            // + 2 + 3 = 11 bytes, so the reply's length field reads 51.
            data = QByteArray(".\0..\0", 6);
            for (const QString& name : path == QLatin1String("/") ? scenario_.crashNames : scenario_.retiredNames)
                data += name.toUtf8() + '\0';
        } else {
            // Anything else, including an unknown operation or path, gets a status reply whose
            // 8-byte value is 8.
            qToLittleEndian<quint64>(8, data.data());  // object not found
        }
        QByteArray reply(40, '\0');
        std::memcpy(reply.data(), "CFA6LPAA", 8);
        // The reply echoes the request's packet number; operation 2 carries data, 1 a status.
        qToLittleEndian<quint64>(40 + quint64(data.size()), reply.data() + 8);
        qToLittleEndian<quint64>(40, reply.data() + 16);
        qToLittleEndian<quint64>(packet, reply.data() + 24);
        qToLittleEndian<quint64>(replyOperation, reply.data() + 32);
        // Apart, so that a listing of tens of megabytes is not copied once more.
        if (!channel.send(reply) || !channel.send(data)) return;
    }
}

}  // namespace fakeiphone
