#pragma once

#include "iphone/link/IPhoneReport.h"
#include "iphone/link/USBMux.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/plist/PlistValue.h"

#include <QHash>
#include <QLocale>
#include <memory>

// What every step of a device read shares: the framing of lockdown and the device services, the
// start of a service, and the rules that turn device values into report fields.
namespace iphone::IPhoneReader {

using Failure = ReaderFailure;

// The framing's own limit; every reply is held to the far smaller size a real one of its kind has.
inline constexpr std::uint32_t maxReplyLength = 0x3FFFFFF;

// Lockdown's replies (a session, the device values, a language, a service's port) are a few
// kilobytes; this leaves them room to grow tenfold.
inline constexpr std::uint32_t maxLockdownReply = std::uint32_t(256) << 10;
// A diagnostics relay reply carries a whole I/O registry entry: the battery's holds its charge
// history and the charger's details, some tens of kilobytes on a real device.
inline constexpr std::uint32_t maxRelayReply = std::uint32_t(2) << 20;
// The configuration service's profile list carries every installed profile's identifier and
// metadata: tens of kilobytes for a managed device with many profiles.
inline constexpr std::uint32_t maxConfigurationReply = std::uint32_t(1) << 20;

// What one reply cost the reader: the bytes it kept of it and the decoder's own accounting.
struct ReplyAccount {
    qsizetype bytesKept = 0;
    platform::PlistAccount decoded;
};

// One exchange: a 4-byte big-endian length and a property list each way. A reply longer than
// `maxReply` fails as a broken connection before it is read; one that decodes past its budget, or
// past the stream's deadline, fails too. XML replies lose their control bytes first (devices put them
// in strings, where XML does not allow them).
DeviceResult<platform::PlistDict> request(platform::PlistDict message, ByteStream& stream,
                                          std::uint32_t maxReply = maxLockdownReply, ReplyAccount* account = nullptr);

// Asks lockdown for a service and connects to it, with TLS when the device asks for it.
DeviceResult<std::shared_ptr<ByteStream>> startService(const QString& name, ByteStream& lockdown,
                                                       const USBMux::Device& device,
                                                       const USBMux::PairRecord& record,
                                                       const USBMux::Endpoint& endpoint = USBMux::Endpoint::system());

// What a device says reaches the views bounded: texts are cut by boundedLine to a length a view can
// show (the same lengths the saved snapshot keeps), and numbers outside their quantity's range read as
// not read. An error string the device sends is cut to this many characters.
inline constexpr qsizetype maxErrorLength = 160;
Failure unexpectedFailure(const QString& deviceError);
// A device's text as the views show it: one line of at most `length` characters (boundedLine); absent
// when there is none or nothing of it shows, so no line shows a bare label.
std::optional<QString> shownText(const QString* text, qsizetype length);

// A new report: the product from the device values ("iPhone" when they name none), every reading empty.
IPhoneReport newReport(const platform::PlistDict& deviceValues, Date readAt);
void applyDeviceValues(const platform::PlistDict& values, IPhoneReport& report);
QString chipName(std::int64_t chipId);
const QHash<QString, QString>& productNames();

// Control bytes other than tab, line feed and carriage return removed, when the bytes start "<?xml".
QByteArray withoutXmlControlBytes(QByteArray reply);

}  // namespace iphone::IPhoneReader

// The diagnostics relay's readings: battery, flash storage and camera modules.
namespace iphone::IPhoneReader {

// The property dictionary of the registry entry of that class, or nothing when the reply holds none.
DeviceResult<std::optional<platform::PlistDict>> ioRegistry(ByteStream& relay, const QString& entryClass);
std::optional<DeviceError> readBattery(ByteStream& relay, IPhoneReport& report);
std::optional<DeviceError> readStorage(ByteStream& relay, IPhoneReport& report);
DeviceResult<QList<CameraModule>> readCameras(ByteStream& relay);
std::optional<CameraModule> cameraModule(const QString& key, const QString& name, const platform::PlistDict& entry);

// What the entries say, apart from the exchange.
void applyBattery(const platform::PlistDict& entry, IPhoneReport& report);
void applyStorage(const platform::PlistDict& entry, IPhoneReport& report);

}  // namespace iphone::IPhoneReader

// The crash-report names on the device, counted by name; no file is read.
namespace iphone::IPhoneReader {

// Fails when the crash folder could not be listed (the device's error status, a listing past its
// bounds: AFCClient) or at the read's deadline, so a folder that was not read never shows as clean.
DeviceResult<CrashLogSummary> readCrashLogs(ByteStream& lockdown, const USBMux::Device& device,
                                            const USBMux::PairRecord& record, Date now,
                                            const USBMux::Endpoint& endpoint = USBMux::Endpoint::system());

// Counts names one at a time, so a listing's names need not be kept.
class CrashLogTally {
public:
    explicit CrashLogTally(Date now);
    void add(const QString& name);
    CrashLogSummary summary() const;

private:
    QDate cutoffDay_;
    QDate oldestDay_;
    CrashLogSummary summary_;  // but its oldest date
};

}  // namespace iphone::IPhoneReader

// One whole read of an attached device: pairing record, lockdown session under TLS, device values,
// language, diagnostics relay, configuration service, crash-report names. It blocks for the whole read
// and belongs on a background thread; every stream it opens is closed by the time it returns.
namespace iphone::IPhoneReader {

// An honest read takes a few seconds, up to some ten when the crash mover keeps its 8 s silence; a
// device that answers a byte at a time ends here with the failure of a stalled connection.
inline constexpr std::chrono::seconds wholeReadDeadline{60};

struct ReadOptions {
    USBMux::Endpoint endpoint = USBMux::Endpoint::system();
    // For the whole read, from its start: the transfers and the decoding and counting between them.
    std::chrono::milliseconds deadline = wholeReadDeadline;
    const platform::Clock* clock = nullptr;  // the system clock when none
    QString displayLocale = platform::displayLocale().name();  // the language name is written in this locale
};

// The configuration service's answers on its open stream: supervision, the managing organization and
// the number of profiles. A request that fails leaves its fields unread.
void readConfiguration(ByteStream& configuration, IPhoneReport& report);

DeviceResult<IPhoneReport> read(const USBMux::Device& device, const ReadOptions& options = {});

// The name of a language or locale identifier ("zh-Hans", "en_GB") in the display locale; empty when
// the display locale has no name for it.
QString languageName(const QString& identifier, const QString& displayLocale);

}  // namespace iphone::IPhoneReader
