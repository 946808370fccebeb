#pragma once

#include "iphone/link/IPhoneReport.h"
#include "iphone/link/USBMux.h"
#include "platform/plist/PlistValue.h"

#include <QHash>
#include <memory>

// What every step of a device read shares: the framing of lockdown and the device services, the
// start of a service, and the rules that turn device values into report fields.
namespace iphone::IPhoneReader {

using Failure = ReaderFailure;

inline constexpr std::uint32_t maxReplyLength = 0x3FFFFFF;

// One exchange: a 4-byte big-endian length and a property list each way. XML replies lose their
// control bytes first (devices put them in strings, where XML does not allow them).
DeviceResult<platform::PlistDict> request(platform::PlistDict message, ByteStream& stream);

// Asks lockdown for a service and connects to it, with TLS when the device asks for it.
DeviceResult<std::shared_ptr<ByteStream>> startService(const QString& name, ByteStream& lockdown,
                                                       const USBMux::Device& device,
                                                       const USBMux::PairRecord& record,
                                                       const USBMux::Endpoint& endpoint = USBMux::Endpoint::system());

// A new report: the product from the device values ("iPhone" when they name none), every reading empty.
IPhoneReport newReport(const platform::PlistDict& deviceValues, Date readAt);
void applyDeviceValues(const platform::PlistDict& values, IPhoneReport& report);
QString chipName(std::int64_t chipId);
const QHash<QString, QString>& productNames();

// Control bytes other than tab, line feed and carriage return removed, when the bytes start "<?xml".
QByteArray withoutXmlControlBytes(const QByteArray& reply);

}  // namespace iphone::IPhoneReader
