#include "platform/Base64.h"

namespace platform {

namespace {

std::optional<quint32> sextet(char c)
{
    if (c >= 'A' && c <= 'Z') return quint32(c - 'A');
    if (c >= 'a' && c <= 'z') return quint32(c - 'a' + 26);
    if (c >= '0' && c <= '9') return quint32(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> base64DecodeStrict(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = 1;
        if (text[text.size() - 2] == '=') padding = 2;
    }
    QByteArray out;
    out.reserve(qsizetype(text.size() / 4 * 3));
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t pad = last ? padding : 0;
        quint32 group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            quint32 v = 0;
            if (j < 4 - pad) {
                auto six = sextet(text[i + j]);
                if (!six) return std::nullopt;
                v = *six;
            }
            group = (group << 6) | v;
        }
        out.append(char(group >> 16));
        if (pad < 2) out.append(char((group >> 8) & 0xFF));
        if (pad < 1) out.append(char(group & 0xFF));
    }
    return out;
}

}  // namespace platform
