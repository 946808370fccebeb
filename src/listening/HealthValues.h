#pragma once
#include "platform/Date.h"

#include <optional>
#include <string_view>

namespace listening {

// "yyyy-MM-dd HH:mm:ss Z" as Health writes it ("2024-03-01 08:15:00 +0800"), read strictly: every field
// its width and range, a real calendar day, and an offset of ±HHMM (±HH:MM also taken). No time zone of
// the process takes part.
std::optional<Date> parseHealthDate(std::string_view text);

// A whole text in the POSIX floating-point syntax, whatever the process locale: no blank before or
// after, nothing left over.
std::optional<double> parseWholeNumber(const char* text);

}  // namespace listening
