#pragma once

#include <QString>
#include <string>
#include <string_view>

// Fixed user-facing texts are their own lookup keys and no translation exists, so they show as
// written; L marks them and keeps that one place to change should translations ever come.
inline QString L(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString L(const QString& text) { return text; }

namespace platform {

// Removes spaces and tabs at both ends only (line breaks stay).
QString trimBlanks(const QString& s);
std::string_view trimBlanks(std::string_view s);
// Removes ASCII white space (including line breaks) at both ends.
std::string_view trimSpace(std::string_view s);

// Text up to the first NUL, decoded as UTF-8 with invalid sequences replaced.
QString utf8UpToNul(std::string_view bytes);

}  // namespace platform
