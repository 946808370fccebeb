/*
 * Converts between dates in the fixed form YYYY-MM-DDTHH:MM:SSZ and a count of seconds since
 * 2001-01-01T00:00:00Z. Both directions pass through a count of days since 1970 that is converted
 * to and from the calendar date.
 */
#include "platform/plist/PlistDetail.h"

#include <cmath>
#include <cstdio>

namespace platform::plistdetail {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// This is the number of seconds from 1970-01-01 to 2001-01-01: daysFromCivil(2001, 1, 1) is 11323,
// and 11323 × 86400 = 978307200, so that date parses to 0.
constexpr std::int64_t unixOffset = 978307200;

bool digits(std::string_view s, std::size_t at, std::size_t n, unsigned& out)
{
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + unsigned(s[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<double> parseIsoDate(std::string_view t)
{
    // Only the 20-character UTC form is accepted, with no fractions and no offsets. The length
    // check also keeps every read in `digits` within bounds.
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':'
        || t[19] != 'Z')
        return std::nullopt;
    unsigned y, mo, d, h, mi, s;
    if (!digits(t, 0, 4, y) || !digits(t, 5, 2, mo) || !digits(t, 8, 2, d) || !digits(t, 11, 2, h)
        || !digits(t, 14, 2, mi) || !digits(t, 17, 2, s))
        return std::nullopt;
    static constexpr unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February is allowed 29 days here, and the leap-year test below narrows that. Seconds stop at
    // 59, so a leap second is refused.
    if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return std::nullopt;
    const std::int64_t days = daysFromCivil(y, mo, d);
    return double(days * 86400 + h * 3600 + mi * 60 + s - unixOffset);
}

std::string formatIsoDate(double secondsSince2001)
{
    // The floor drops fractions toward minus infinity, so -0.5 formats as 2000-12-31T23:59:59Z
    // rather than the epoch itself.
    const std::int64_t total = std::int64_t(std::floor(secondsSince2001)) + unixOffset;
    std::int64_t days = total / 86400;
    std::int64_t rest = total % 86400;
    // Division truncates toward zero, so a moment before 1970 leaves a negative remainder, which
    // is moved into 0..86399 by borrowing a day. Example: a total of -1 gives days 0 and rest -1,
    // corrected to -1 and 86399, which formats as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(y), m, d,
                  unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60));
    return buf;
}

}  // namespace platform::plistdetail
