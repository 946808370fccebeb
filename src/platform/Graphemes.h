#pragma once

#include <QString>

namespace platform {

// The first `count` user-perceived characters (extended grapheme clusters) of `text`; a flag or an
// emoji with a skin tone counts as one and is never split.
QString graphemePrefix(const QString& text, qsizetype count);

}  // namespace platform
