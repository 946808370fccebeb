#pragma once

namespace platform {

// Every text of the program is Simplified Chinese, so it is shaped as such under every locale.
// HarfBuzz, which Qt shapes with, takes its language once, from the name of the character-type
// locale when the first text is shaped; under zh_TW, zh_HK, ja_JP or ko_KR the CJK font would then
// put in those languages' glyph forms (centred "，" and "。", other strokes), forms its character map
// does not name, so a PDF's text would lose those characters. Call it once the application object
// exists (Qt has applied the user's locale then) and before any text is drawn or measured; the
// character-type locale is the user's again when it returns.
void shapeAsSimplifiedChinese();

}  // namespace platform
