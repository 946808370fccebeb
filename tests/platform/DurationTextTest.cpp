#include "platform/DurationText.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using platform::DurationUnits;

namespace {

struct Case {
    const char* locale;
    double seconds;
    DurationUnits units;
    const char* text;
};

void expectTexts(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        const QLocale locale = c->locale ? QLocale(QString::fromLatin1(c->locale)) : QLocale::c();
        EXPECT_EQ(platform::durationText(c->seconds, c->units, locale), QString::fromUtf8(c->text))
            << (c->locale ? c->locale : "C") << " " << c->seconds;
    }
}

// The forms ICU's data gave when the fixed English units were reported; the locales alternate so that
// a formatter kept for one locale is never reused for another.
TEST(DurationText, KnownFormsOfTheReportedLocales)
{
    const DurationUnits hms = DurationUnits::hoursMinutesSeconds, hm = DurationUnits::hoursMinutes;
    const Case cases[] = {
        {"de_DE", 130320, hms, "36 Std., 12 Min."},
        {"fr_FR", 130320, hms, "36\u202Fh et 12\u00A0min"},
        {"ja_JP", 130320, hms, "36 時間 12 分"},
        {"de_DE", 75.9, hms, "1 Min., 15 Sek."},
        {"fr_FR", 75, hms, "1\u00A0min et 15\u202Fs"},
        {"ja_JP", 75, hms, "1 分 15 秒"},
        {"de_DE", 3605, hms, "1 Std."},
        {"de_DE", 59.9, DurationUnits::seconds, "59 Sek."},
        {"ja_JP", 0, hm, "0 分"},
        {"fr_FR", 7200, hm, "2\u202Fh"},
        {"fr_FR", -90, hm, "-1\u00A0min"},
        {"de_DE", 3600 * 1234 + 59, hm, "1.234 Std."},
        {"en_US", 3725, hms, "1 hr, 2 min"},
    };
    expectTexts(std::begin(cases), std::end(cases));
}

// Chinese locales and the POSIX locale keep the program's own forms; the unit rules hold in every locale.
TEST(DurationText, ChineseFormsAndTheUnitRules)
{
    const DurationUnits hms = DurationUnits::hoursMinutesSeconds, hm = DurationUnits::hoursMinutes;
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"zh_CN", 3725, hms, "1小时2分钟"},
        {nullptr, 3725, hms, "1小时2分钟"},
        {"zh_TW", 75, hms, "1分钟15秒"},
        {"zh_CN", 3605, hms, "1小时"},  // two units from the largest: the zero minutes hide the seconds
        {"zh_CN", 0, hms, "0秒"},
        {"zh_CN", 0.4, DurationUnits::seconds, "0秒"},
        {"zh_CN", 3659.9, hm, "1小时"},
        {"zh_CN", -3661, hm, "-1小时1分钟"},
        {"zh_CN", -59, hm, "0分钟"},  // nothing left to carry the sign
        {"zh_CN", 1e15, hm, "277,777,777,777小时46分钟"},
        {"zh_CN", std::nextafter(1e15, inf), hm, "—"},
        {"zh_CN", -std::nextafter(1e15, inf), hm, "—"},
        {"de_DE", std::nan(""), hms, "—"},
        {"zh_CN", inf, hms, "—"},
    };
    expectTexts(std::begin(cases), std::end(cases));
}

}  // namespace
