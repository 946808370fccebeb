/*
 * Parses Health's date and number texts without depending on the process's time zone or locale.
 * parseHealthDate checks each fixed-width field with digits and validates the calendar day. It
 * then turns the fields into seconds since the Unix epoch through daysFromCivil, less the written
 * offset. parseWholeNumber runs strtod_l under one shared C locale.
 */
#include "listening/HealthValues.h"

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace listening {

namespace {

// Fails on any non-digit in the span. The caller has already checked the text length, so every
// index is in range.
bool digits(std::string_view s, size_t at, size_t count, int& out)
{
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian day.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Worked check: 1970-01-01 counts January as month 10 of 1969, giving era 4, yoe 369, doy 306
    // and doe 135080; then 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

locale_t cLocale()
{
    // Created once and shared by every call.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

std::optional<Date> parseHealthDate(std::string_view s)
{
    // 0123456789012345678901234
    // yyyy-MM-dd HH:mm:ss +hhmm
    if (s.size() != 25 && s.size() != 26)
        return std::nullopt;
    int year, month, day, hour, minute, second, oh, om;
    if (!digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || s[10] != ' ' || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second) || s[19] != ' ')
        return std::nullopt;
    const char sign = s[20];
    if (sign != '+' && sign != '-')
        return std::nullopt;
    // The 25-character form writes the offset as "+hhmm", the 26-character form as "+hh:mm".
    if (s.size() == 25) {
        if (!digits(s, 21, 2, oh) || !digits(s, 23, 2, om))
            return std::nullopt;
    } else if (!digits(s, 21, 2, oh) || s[23] != ':' || !digits(s, 24, 2, om)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59 || oh > 23 || om > 59)
        return std::nullopt;
    // Example: "2024-03-01 08:15:00 +0800" has an offset of 28800 seconds, so subtracting it gives
    // 00:15:00 UTC that same day.
    const int64_t offset = (int64_t(oh) * 3600 + int64_t(om) * 60) * (sign == '-' ? -1 : 1);
    const int64_t unix = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + int64_t(hour) * 3600 +
                         int64_t(minute) * 60 + second - offset;
    return Date::fromUnix(static_cast<double>(unix));
}

std::optional<double> parseWholeNumber(const char* text)
{
    // strtod would skip leading blanks by itself, so they are refused here. A trailing blank is
    // caught because end then stops short of the terminator.
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text)))
        return std::nullopt;
    char* end = nullptr;
    const double v = strtod_l(text, &end, cLocale());
    if (end == text || *end != '\0')
        return std::nullopt;
    return v;
}

}  // namespace listening
