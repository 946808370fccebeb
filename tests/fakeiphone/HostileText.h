#pragma once

#include <QString>

namespace fakeiphone {

// What no view can show as it is: direction overrides and isolates, control characters, line breaks,
// and letters under piles of accents. By default as long as six of them fit in one lockdown reply
// (IPhoneReader::maxLockdownReply), some hundreds of times what a view shows.
inline QString hostileText(qsizetype units = 16 << 10)
{
    const QString piece = QChar(0x202E) + QStringLiteral("A") + QString(40, QChar(0x0301)) + QChar(0x2067) + QChar(0x01)
        + QStringLiteral("\n") + QChar(0x200F) + QStringLiteral("b") + QString(20, QChar(0x0308));
    QString text;
    while (text.size() < units) text += piece;
    return text;
}

// A control character, or one that reorders the text around it.
inline bool steersOrControls(QChar c)
{
    const char16_t u = c.unicode();
    return c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F
        || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

}  // namespace fakeiphone
