#include "iphone/link/Pem.h"

#include "platform/Base64.h"

#include <QStringDecoder>
#include <string>

namespace iphone {

std::optional<QByteArray> decodePem(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;

    std::string joined;
    QString line;
    auto endLine = [&] {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("-----"))) joined += line.toStdString();
        line.clear();
    };
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\n': case '\r': case '\v': case '\f': case 0x85: case 0x2028: case 0x2029: endLine(); break;
        default: line += c;
        }
    }
    endLine();
    // Non-ASCII characters left in the text fail here too: they are not in the Base64 alphabet.
    return platform::base64DecodeStrict(joined);
}

namespace {

struct Header {
    unsigned char tag;
    std::size_t length;
    std::size_t contentAt;
};

// One DER header at `at`: a tag byte and a short or long length of at most four bytes.
std::optional<Header> header(const QByteArray& der, std::size_t at)
{
    const std::size_t size = std::size_t(der.size());
    if (at + 2 > size) return std::nullopt;
    const auto tag = static_cast<unsigned char>(der[qsizetype(at)]);
    const auto first = static_cast<unsigned char>(der[qsizetype(at + 1)]);
    at += 2;
    if (first < 0x80) return Header{tag, first, at};
    const std::size_t n = first & 0x7F;
    if (n > 4 || at + n > size) return std::nullopt;
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(der[qsizetype(at + i)]);
    return Header{tag, length, at + n};
}

}  // namespace

std::optional<QByteArray> privateKeyDER(const QByteArray& der)
{
    const std::size_t size = std::size_t(der.size());
    auto outer = header(der, 0);
    if (!outer || outer->tag != 0x30) return std::nullopt;
    auto version = header(der, outer->contentAt);
    if (!version || version->tag != 0x02 || version->length > size) return std::nullopt;
    auto algorithm = header(der, version->contentAt + version->length);
    if (!algorithm || algorithm->tag != 0x30 || algorithm->length > size) return std::nullopt;
    auto key = header(der, algorithm->contentAt + algorithm->length);
    if (!key || key->tag != 0x04 || key->length > size - key->contentAt) return std::nullopt;
    return der.mid(qsizetype(key->contentAt), qsizetype(key->length));
}

}  // namespace iphone
