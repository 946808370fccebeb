#pragma once

#include <QString>
#include <array>

namespace testing_texts {

// Texts a hand-edited stored file may hold where a process or device name belongs: a letter under
// 300,000 accents (one character that takes seconds to lay out), direction overrides that make "evil"
// read "live", and 300,000 letters in one name.
inline QString accentPile() { return QStringLiteral("A") + QString(300'000, QChar(0x0301)); }
inline QString reversedEvil() { return QChar(0x202E) + QStringLiteral("evil") + QChar(0x202C); }
inline QString endlessName() { return QString(300'000, u'x'); }

inline std::array<QString, 3> hostileNames() { return {accentPile(), reversedEvil(), endlessName()}; }

}  // namespace testing_texts
