// Dates and durations in the locale the program starts under: a C or POSIX locale reads as Chinese
// whatever LANGUAGE lists, while a locale that names a language keeps it and LANGUAGE's first choice.
#include "TestEnvironment.h"
#include "platform/DateText.h"
#include "platform/DurationText.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const Date moment = Date::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 3, 27), Qt::UTC));

// What the views show with the locale the process was started under (or the one given).
QString texts(const QLocale& locale = QLocale())
{
    return platform::dateText(moment, platform::DateStyle::dateTime, locale) + u'\n' +
           platform::durationText(75, platform::DurationUnits::hoursMinutesSeconds, locale);
}

struct Row {
    const char* name;
    const char* settings;
    const char* shownAs;  // the locale whose forms the texts take
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.settings; }

class LocaleTexts : public ::testing::TestWithParam<Row> {};

TEST_P(LocaleTexts, FollowTheLanguageTheProgramReads)
{
    const Row row = GetParam();
    if (const QStringList missing = testenv::missingLocales(row.settings); !missing.isEmpty())
        GTEST_SKIP() << "locale not installed (scripts/setup.sh makes it): " << missing.join(u' ').toStdString();

    QFile shown(testenv::runUnderLocale(row.settings, [](const QString& folder) {
                    QFile file(folder + QStringLiteral("/texts.txt"));
                    if (!file.open(QIODevice::WriteOnly) || file.write(texts().toUtf8()) < 0) std::_Exit(2);
                }) +
                QStringLiteral("/texts.txt"));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(shown.readAll()).toStdString(), texts(QLocale(QString::fromLatin1(row.shownAs))).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    DateAndDurationText, LocaleTexts,
    ::testing::Values(Row{"C", "LANG=C", "zh_CN"}, Row{"C_with_German_first", "LANG=C LANGUAGE=de_DE:de", "zh_CN"},
                      Row{"C_with_English_first", "LANG=C LANGUAGE=en_US:en", "zh_CN"},
                      Row{"C_UTF8_with_German_first", "LANG=C.UTF-8 LANGUAGE=de_DE:de", "zh_CN"},
                      Row{"C_UTF8_with_English_first", "LANG=C.UTF-8 LANGUAGE=en_US:en", "zh_CN"},
                      Row{"POSIX_with_German_first", "LANG=POSIX LANGUAGE=de_DE:de", "zh_CN"},
                      Row{"POSIX_with_English_first", "LANG=POSIX LANGUAGE=en_US:en", "zh_CN"},
                      Row{"nothing_set_with_German_first", "LANG= LANGUAGE=de_DE:de", "zh_CN"},
                      Row{"nothing_set_with_English_first", "LANG= LANGUAGE=en_US:en", "zh_CN"},
                      Row{"C_for_all_over_de_DE_with_German_first", "LANG=de_DE.UTF-8 LC_ALL=C LANGUAGE=de_DE:de", "zh_CN"},
                      Row{"de_DE", "LANG=de_DE.UTF-8", "de_DE"},
                      // Messages in a named language take LANGUAGE's first choice, as the C library and Qt do.
                      Row{"de_DE_with_English_first", "LANG=de_DE.UTF-8 LANGUAGE=en_US:en", "en_US"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
