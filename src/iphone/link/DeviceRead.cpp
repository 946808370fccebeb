#include "iphone/link/IPhoneReader.h"
#include "iphone/link/Plausible.h"

#include "iphone/link/TLSStream.h"
#include "platform/FreedMemory.h"
#include "platform/Text.h"

#include <QLocale>
#include <unicode/uloc.h>

namespace iphone::IPhoneReader {

using platform::PlistDict;

namespace {

constexpr std::uint16_t lockdownPort = 62078;

// Closes the stream when the read leaves the scope, on every path.
struct Closer {
    std::shared_ptr<ByteStream> stream;
    ~Closer()
    {
        if (stream) stream->close();
    }
};

void readConfigurationService(ByteStream& lockdown, const USBMux::Device& device, const USBMux::PairRecord& record,
                              const USBMux::Endpoint& endpoint, IPhoneReport& report)
{
    auto service = startService(QStringLiteral("com.apple.mobile.MCInstall"), lockdown, device, record, endpoint);
    if (!service) return;
    Closer closer{service.value()};
    readConfiguration(*service.value(), report);
}

}  // namespace

void readConfiguration(ByteStream& configuration, IPhoneReport& report)
{
    if (auto cloud = request(PlistDict{{"RequestType", "GetCloudConfiguration"}}, configuration, maxConfigurationReply)) {
        if (const PlistDict* config = cloud.value().dict(QStringLiteral("CloudConfiguration"))) {
            report.isSupervised = config->boolean(QStringLiteral("IsSupervised"));
            if (auto name = shownText(config->string(QStringLiteral("OrganizationName")), 128))
                report.managingOrganization = name;
        }
    }
    if (auto profiles = request(PlistDict{{"RequestType", "GetProfileList"}}, configuration, maxConfigurationReply)) {
        const platform::PlistValue* ids = profiles.value().find(QStringLiteral("OrderedIdentifiers"));
        if (ids && ids->array())
            report.profileCount = plausible::within(std::int64_t(ids->array()->size()), 0, plausible::mostProfiles);
    }
}

QString languageName(const QString& identifier, const QString& displayLocale)
{
    if (identifier.isEmpty() || identifier.size() > 100) return {};
    const QByteArray id = identifier.toUtf8();
    const QByteArray display = displayLocale.toUtf8();
    // ICU warns by the display locale's coverage, not by the identifier, and echoes a language code
    // it cannot name: only that echo tells an unknown language.
    char code[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t codeLength = uloc_getLanguage(id.constData(), code, sizeof code, &status);
    if (U_FAILURE(status) || codeLength <= 0 || codeLength >= int32_t(sizeof code)) return {};
    UChar buffer[256];
    status = U_ZERO_ERROR;
    int32_t length = uloc_getDisplayLanguage(id.constData(), display.constData(), buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0 || length >= 256) return {};
    if (QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length)
            .compare(QLatin1String(code, codeLength), Qt::CaseInsensitive) == 0)
        return {};
    status = U_ZERO_ERROR;
    length = uloc_getDisplayName(id.constData(), display.constData(), buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0 || length >= 256) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

namespace {

DeviceResult<IPhoneReport> readSteps(const USBMux::Device& device, const ReadOptions& options)
{
    USBMux::Endpoint endpoint = options.endpoint;
    endpoint.deadline = std::chrono::steady_clock::now() + options.deadline;
    const platform::Clock& clock = options.clock ? *options.clock : platform::Clock::system();

    // Whatever keeps the record from us, the device has not trusted this host as far as we can tell.
    auto pairing = USBMux::readPairRecord(device.udid, endpoint);
    if (!pairing) return DeviceError(Failure{Failure::Kind::notTrusted, {}});
    const USBMux::PairRecord& record = pairing.value();

    auto tunnel = USBMux::connect(device.id, lockdownPort, endpoint);
    if (!tunnel) return tunnel.error();
    std::shared_ptr<SocketStream> socket = tunnel.value();
    Closer socketCloser{socket};

    auto session = request(PlistDict{{"Request", "StartSession"}, {"HostID", record.hostID},
                                     {"SystemBUID", record.systemBUID}},
                           *socket);
    if (!session) return session.error();
    if (const QString* error = session.value().string(QStringLiteral("Error"))) {
        if (*error == QLatin1String("InvalidHostID")) return DeviceError(Failure{Failure::Kind::notTrusted, {}});
        if (error->contains(QLatin1String("Password"))) return DeviceError(Failure{Failure::Kind::locked, {}});
        return DeviceError(unexpectedFailure(*error));
    }
    // A session left in the clear is refused like a device that shows the wrong certificate.
    if (session.value().boolean(QStringLiteral("EnableSessionSSL")) != true)
        return DeviceError(TLSFailure{TLSFailure::Kind::peerCertificate});

    auto tls = TLSStream::create(socket, record);
    if (!tls) return tls.error();
    Closer tlsCloser{tls.value()};
    ByteStream& lockdown = *tls.value();

    auto values = request(PlistDict{{"Request", "GetValue"}}, lockdown);
    if (!values) return values.error();
    static const PlistDict none;
    const PlistDict* deviceValues = values.value().dict(QStringLiteral("Value"));
    if (!deviceValues) deviceValues = &none;
    IPhoneReport report = newReport(*deviceValues, clock.now());
    applyDeviceValues(*deviceValues, report);

    if (auto international = request(PlistDict{{"Request", "GetValue"}, {"Domain", "com.apple.international"}},
                                     lockdown)) {
        if (const PlistDict* v = international.value().dict(QStringLiteral("Value"))) {
            const QString* language = v->string(QStringLiteral("Language"));
            const QString name = language ? languageName(*language, options.displayLocale) : QString();
            if (!name.isEmpty()) report.language = name;
        }
    }

    {
        auto relay = startService(QStringLiteral("com.apple.mobile.diagnostics_relay"), lockdown, device, record,
                                  endpoint);
        if (!relay) return relay.error();
        Closer relayCloser{relay.value()};
        ByteStream& r = *relay.value();
        std::optional<DeviceError> failed = readBattery(r, report);
        if (!failed) failed = readStorage(r, report);
        if (!failed) {
            auto cameras = readCameras(r);
            if (cameras) report.cameras = cameras.value();
            else failed = cameras.error();
        }
        (void)request(PlistDict{{"Request", "Goodbye"}}, r);
        if (failed) return *failed;
    }

    readConfigurationService(lockdown, device, record, endpoint, report);

    if (auto crashLogs = readCrashLogs(lockdown, device, record, clock.now(), endpoint))
        report.crashLogs = crashLogs.value();

    return report;
}

}  // namespace

DeviceResult<IPhoneReport> read(const USBMux::Device& device, const ReadOptions& options)
{
    auto outcome = readSteps(device, options);
    // Every reply and stream of the read is gone by now. A failed read is retried every few seconds
    // while the device stays attached, so what it freed goes back to the system as after a report.
    platform::returnFreedMemorySoon();
    return outcome;
}

}  // namespace iphone::IPhoneReader
