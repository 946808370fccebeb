#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>

namespace platform {

// Standard Base64 with no leniency: only the alphabet, a length that is a multiple of four, and
// "=" only as final padding. Anything else (a space, a line break) fails.
std::optional<QByteArray> base64DecodeStrict(std::string_view text);

}  // namespace platform
