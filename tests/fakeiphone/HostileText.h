#pragma once

#include <QString>

namespace fakeiphone {

// A megabyte of what no view can show as it is: direction overrides and isolates, control characters,
// line breaks, and letters under piles of accents.
inline QString hostileText()
{
    const QString piece = QChar(0x202E) + QStringLiteral("A") + QString(40, QChar(0x0301)) + QChar(0x2067) + QChar(0x01)
        + QStringLiteral("\n") + QChar(0x200F) + QStringLiteral("b") + QString(20, QChar(0x0308));
    QString text;
    while (text.size() < (1 << 20)) text += piece;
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
