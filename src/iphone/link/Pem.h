#pragma once

#include <QByteArray>
#include <optional>

namespace iphone {

// The pairing record's PEM rule: UTF-8 text, split at every line break, empty lines and lines that
// start with "-----" dropped, the rest joined and decoded as strict Base64 (a stray space fails).
std::optional<QByteArray> decodePem(const QByteArray& bytes);

// The PKCS #1 key inside a PKCS #8 wrapping, or nothing when the bytes are not such a wrapping.
// The algorithm identifier is not examined: the key is checked to be RSA when it is loaded.
std::optional<QByteArray> privateKeyDER(const QByteArray& der);

}  // namespace iphone
