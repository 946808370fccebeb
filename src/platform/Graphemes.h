#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace platform {

// The first `count` user-perceived characters (extended grapheme clusters) of `text`; a flag or an
// emoji with a skin tone counts as one and is never split.
QString graphemePrefix(const QString& text, qsizetype count);

// The offsets (UTF-16 units, 0 and the length included) at which ICU's word rules, with their Chinese
// and Japanese dictionary, put the boundaries between words of `text`. Only the text's start and end
// when ICU is unavailable.
std::vector<qsizetype> wordBoundaries(QStringView text);

// Outside text (a device's names and error strings) made fit to stand on one line of a view: line
// breaks and tabs become spaces, other control characters and every direction override, embedding
// and isolate go, at most `count` characters are kept, and a character no real text holds (a letter
// under a pile of accents, an endless emoji chain) shows as U+FFFD. The work is bounded by `count`,
// not by the length of the text, and what comes out comes out again unchanged.
QString boundedLine(const QString& text, qsizetype count);

// Whether a text would draw as nothing a reader can see: only spaces, format characters (zero-width
// spaces and joiners, direction marks), the other default-ignorable characters (variation selectors,
// the Hangul fillers, the grapheme joiner), the blank Braille cell, or nothing at all.
bool showsNothing(QStringView text);

// Outside text as boundedLine keeps it, or nothing when none of that line would show: a name or label
// that draws as blank reads as not given, so no view puts a bare caption before it.
std::optional<QString> shownLine(const std::optional<QString>& text, qsizetype count);

}  // namespace platform
