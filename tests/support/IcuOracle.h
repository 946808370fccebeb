#pragma once

// What ICU's own data says, asked directly: the program's texts are checked against it.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace testenv {

// A locale's own form of a set of date fields: the pattern generator's best pattern for the skeleton,
// formatted in a named zone.
inline QString localeDateText(const char16_t* skeleton, const QLocale& locale, const char* zone, const QDateTime& moment)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    format.adoptTimeZone(icu::TimeZone::createTimeZone(zone));
    icu::UnicodeString text;
    format.format(double(moment.toMSecsSinceEpoch()), text);
    if (U_FAILURE(status)) return QStringLiteral("ICU failed: ") + QString::fromLatin1(u_errorName(status));
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Whether a line may end at `offset` of the Chinese text without splitting a word.
inline bool isWordBoundary(const QString& text, qsizetype offset)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    const icu::UnicodeString icuText(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    words->setText(icuText);
    return U_SUCCESS(status) && words->isBoundary(int32_t(offset));
}

}  // namespace testenv
