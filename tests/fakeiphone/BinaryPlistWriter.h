#pragma once

#include "platform/plist/PlistValue.h"

#include <QByteArray>

namespace fakeiphone {

// Writes "bplist00" for tests and the fake device. Objects are not shared; the output is checked
// against Python's plistlib by the cross-check test.
QByteArray writeBinaryPlist(const platform::PlistValue& value);

}  // namespace fakeiphone
