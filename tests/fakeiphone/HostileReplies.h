#pragma once

#include "BinaryPlistWriter.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

// Replies a hostile device can send, each a few bytes of shape repeated millions of times: written out
// or kept as they come, hundreds of megabytes. Made in memory in well under a second.
namespace fakeiphone::hostile {

// {"Request": "StartSession", "Hostile": the object `hostile`} with one-byte refs.
inline QByteArray session(BinaryObjects& o, int hostile)
{
    auto ascii = [&](const QByteArray& s) { return o.add(BinaryObjects::marker(0x5, std::uint64_t(s.size())) + s); };
    const int request = ascii("Request"), start = ascii("StartSession"), key = ascii("Hostile");
    return o.file(o.add(BinaryObjects::marker(0xD, 2) + o.ref(request) + o.ref(key) + o.ref(start) + o.ref(hostile)));
}

// {"Request": "StartSession", "Hostile": [the object `shared`, `references` times]} with one-byte refs.
inline QByteArray sessionReferencing(const QByteArray& shared, std::uint64_t references)
{
    BinaryObjects o(1);
    const int target = o.add(shared);
    return session(o, o.add(BinaryObjects::marker(0xA, references) + QByteArray(qsizetype(references), char(target))));
}

// 17 MB: 16 M references to one 1 MiB data object.
inline QByteArray sharedData()
{
    constexpr std::uint64_t mebibyte = 1 << 20;
    return sessionReferencing(BinaryObjects::marker(0x4, mebibyte) + QByteArray(qsizetype(mebibyte), 'x'), 16'000'000);
}

// Just under the size a relay reply may have (2 MiB): two million references to one 1 KiB data
// object, two gigabytes written out.
inline QByteArray relayReferences()
{
    return sessionReferencing(BinaryObjects::marker(0x4, 1024) + QByteArray(1024, 'x'), 2'000'000);
}

// Just under the size a relay reply may have: two million one-byte references to one integer, all of
// it references, 64 MB decoded.
inline QByteArray relayIntegers() { return sessionReferencing(QByteArray::fromHex("1001"), 2'000'000); }

// A relay reply of 760 KB that decodes to the budget's cap before it is refused: three references to
// one list of 760,000 references to one integer, 24 MB each decoded.
inline QByteArray relaySharedList()
{
    constexpr std::uint64_t inner = 760'000;
    BinaryObjects o(1);
    const int integer = o.add(QByteArray::fromHex("1001"));
    const int shared = o.add(BinaryObjects::marker(0xA, inner) + QByteArray(qsizetype(inner), char(integer)));
    return session(o, o.add(BinaryObjects::marker(0xA, 3) + QByteArray(3, char(shared))));
}

// 16 MB: 16 M references to one integer.
inline QByteArray sharedInteger() { return sessionReferencing(QByteArray::fromHex("1001"), 16'000'000); }

inline QByteArray xmlSession(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>Request</key>"
           "<string>StartSession</string><key>Hostile</key>"
        + body + "</dict>\n</plist>\n";
}

// 63 MB: a list of nine million <true/>.
inline QByteArray trueList()
{
    QByteArray body = "<array>";
    body.reserve(63'000'100);
    for (int i = 0; i < 9'000'000; ++i) body += "<true/>";
    return xmlSession(body + "</array>");
}

// A dictionary of a million keys, some 28 MB.
inline QByteArray millionKeys()
{
    QByteArray body = "<dict>";
    body.reserve(30'000'000);
    for (int i = 0; i < 1'000'000; ++i) body += "<key>k" + QByteArray::number(i) + "</key><true/>";
    return xmlSession(body + "</dict>");
}

// A daemon's device list {"DeviceList": [the object `shared` as often as fits]} of exactly `bytes`
// bytes, every reference one byte. `o` holds `shared` and at most 254 other objects.
inline QByteArray deviceListReferencing(BinaryObjects& o, int shared, qsizetype bytes)
{
    const int key = o.add(BinaryObjects::marker(0x5, 10) + "DeviceList");
    auto file = [&](BinaryObjects objects, std::uint64_t references) {
        const int list = objects.add(BinaryObjects::marker(0xA, references) + QByteArray(qsizetype(references), char(shared)));
        return objects.file(objects.add(BinaryObjects::marker(0xD, 1) + objects.ref(key) + objects.ref(list)));
    };
    // Past 14 references the count takes its own 9 bytes; from there on each reference adds one.
    const qsizetype fifteen = file(o, 15).size();
    return file(o, std::uint64_t(std::max<qsizetype>(15, 15 + bytes - fifteen)));
}

// Just under a megabyte, the bound of the daemon's other replies: a million references to one integer,
// 32 MB decoded.
inline QByteArray deviceListIntegers(qsizetype bytes = (qsizetype(1) << 20) - 16)
{
    BinaryObjects o(1);
    return deviceListReferencing(o, o.add(QByteArray::fromHex("1001")), bytes);
}

// References to one entry of an attached device, each read as a device of its own.
inline QByteArray deviceListOfOneDevice(qsizetype bytes)
{
    BinaryObjects o(1);
    auto ascii = [&](const QByteArray& s) { return o.add(BinaryObjects::marker(0x5, std::uint64_t(s.size())) + s); };
    const int id = ascii("DeviceID"), properties = ascii("Properties"), type = ascii("ConnectionType"), usb = ascii("USB");
    const int serial = ascii("SerialNumber"), udid = ascii("00008101-000A1B2C3D4E5F60"), seven = o.add(QByteArray::fromHex("1007"));
    const int props = o.add(BinaryObjects::marker(0xD, 2) + o.ref(type) + o.ref(serial) + o.ref(usb) + o.ref(udid));
    const int entry = o.add(BinaryObjects::marker(0xD, 2) + o.ref(id) + o.ref(properties) + o.ref(seven) + o.ref(props));
    return deviceListReferencing(o, entry, bytes);
}

// An AFC folder listing of one-letter names, 60 MB (30 M names) unless told.
inline QByteArray oneLetterNames(qsizetype bytes = 60'000'000)
{
    QByteArray names;
    names.reserve(bytes);
    while (names.size() + 2 <= bytes) names.append("a\0", 2);
    return names;
}

}  // namespace fakeiphone::hostile
