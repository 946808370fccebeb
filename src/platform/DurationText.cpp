#include "platform/DurationText.h"

#include "platform/DateText.h"
#include "platform/Text.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

namespace platform {

namespace {

enum Unit { hour, minute, second };

struct Part {
    Unit unit;
    long long value;
};

// The locale's short unit names, ICU's "abbreviated" width. Making one reads the locale's data, so
// each thread keeps the last one it made: the program shows one locale.
const icu::MeasureFormat* measureFormat(const QLocale& locale)
{
    thread_local QString madeFor;
    thread_local std::unique_ptr<icu::MeasureFormat> made;
    const QString name = locale.bcp47Name();
    if (made && madeFor == name) return made.get();
    made.reset();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(name.toStdString(), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::MeasureFormat>(icuLocale, UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) return nullptr;
    made = std::move(format);
    madeFor = name;
    return made.get();
}

QString icuText(const Part* parts, int count, bool negative, const QLocale& locale)
{
    const icu::MeasureFormat* format = measureFormat(locale);
    if (!format) return QStringLiteral("—");
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    for (int i = 0; i < count; ++i) {
        icu::MeasureUnit* unit = parts[i].unit == hour     ? icu::MeasureUnit::createHour(status)
                                 : parts[i].unit == minute ? icu::MeasureUnit::createMinute(status)
                                                           : icu::MeasureUnit::createSecond(status);
        // The sign goes with the first number, where the locale puts a minus.
        const int64_t value = i == 0 && negative ? -parts[i].value : parts[i].value;
        measures.emplace_back(icu::Formattable(value), unit, status);
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format->formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status) || text.isEmpty()) return QStringLiteral("—");
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString chineseText(const Part* parts, int count, bool negative, const QLocale& locale)
{
    static const char* const names[] = {"小时", "分钟", "秒"};
    QString text = negative ? QString(locale.negativeSign()) : QString();
    for (int i = 0; i < count; ++i) text += locale.toString(parts[i].value) + L(names[parts[i].unit]);
    return text;
}

}  // namespace

QString durationText(double seconds, DurationUnits units, const QLocale& locale)
{
    // Past this no count of hours is a duration anything measured, and the whole seconds still fit.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return QStringLiteral("—");
    const auto whole = static_cast<long long>(std::floor(std::fabs(seconds)));

    std::array<Part, 3> all{};
    int allowed = 0;
    switch (units) {
    case DurationUnits::hoursMinutesSeconds:
        all = {{{hour, whole / 3600}, {minute, whole / 60 % 60}, {second, whole % 60}}};
        allowed = 3;
        break;
    case DurationUnits::hoursMinutes:
        all = {{{hour, whole / 3600}, {minute, whole / 60 % 60}}};
        allowed = 2;
        break;
    case DurationUnits::seconds:
        all = {{{second, whole}}};
        allowed = 1;
        break;
    }

    int first = 0;
    while (first < allowed - 1 && all[size_t(first)].value == 0) ++first;
    std::array<Part, 2> shown{all[size_t(first)]};
    int count = 1;
    if (first + 1 < allowed && all[size_t(first) + 1].value != 0) shown[size_t(count++)] = all[size_t(first) + 1];
    const bool negative = seconds < 0 && shown[0].value != 0;

    const QLocale written = displayLocale(locale);
    if (written.language() == QLocale::Chinese) return chineseText(shown.data(), count, negative, written);
    return icuText(shown.data(), count, negative, written);
}

}  // namespace platform
