#include "batterylog/BatteryLogPDF.h"
#include "iphone/check/IPhoneCheckSnapshot.h"
#include "iphone/link/IPhoneReader.h"
#include "ui/speedtest/SpeedTestTexts.h"
#include "IcuOracle.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The rows that show a date or a language name, under the locales a user may run with: the POSIX
// locale reads Chinese like every other text, the others write their own abbreviated style (a date
// text left out here is what the locale's own data gives).
TEST(DateAndLanguageRows, FollowOneRuleInEveryLocale)
{
    const QDateTime loggedAt(QDate(2023, 11, 15), QTime(6, 13), Qt::UTC), baselineAt(QDate(2026, 12, 17), QTime(10, 34), Qt::UTC);
    const Date logged = Date::fromDateTime(loggedAt), baseline = Date::fromDateTime(baselineAt);
    struct Case {
        const char* locale;
        const char* oldestLog;
        const char* recordTime;
        const char* baseline;
        const char* language;
    };
    const Case cases[] = {
        {"C.UTF-8", "2023年11月15日", "2023年11月15日 06:13", "2026年12月17日 10:34", "英语"},
        {"zh_CN.UTF-8", "2023年11月15日", "2023年11月15日 06:13", "2026年12月17日 10:34", "英语"},
        {"de_DE.UTF-8", nullptr, nullptr, nullptr, "Englisch"},
        {"ja_JP.UTF-8", nullptr, nullptr, nullptr, "英語"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.locale);
        const QLocale locale = name.startsWith(QLatin1String("C.")) ? QLocale::c() : QLocale(name.section(QLatin1Char('.'), 0, 0));
        QLocale::setDefault(locale);
        const auto expected = [&](const char* fixed, const char16_t* skeleton, const QDateTime& at) {
            return fixed ? QString::fromUtf8(fixed) : testenv::localeDateText(skeleton, locale, "UTC", at);
        };

        iphone::IPhoneCheckSnapshot snapshot;
        snapshot.oldestLog = logged;
        EXPECT_EQ(iphone::text(iphone::IPhoneSnapshotField::oldestLog, snapshot), expected(c.oldestLog, u"yMMMd", loggedAt)) << c.locale;

        BatteryHealthRecord record;
        record.recordedAt = logged;
        record.inferredDate = false;
        const auto rows = BatteryLogPDF::rows(record);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().label, QString::fromUtf8("记录时间"));
        EXPECT_EQ(rows.back().value, expected(c.recordTime, u"yMMMdjmm", loggedAt)) << c.locale;

        EXPECT_EQ(ui::speedtab::comparisonDateText(baseline), expected(c.baseline, u"yMMMdjmm", baselineAt)) << c.locale;

        const iphone::IPhoneReader::ReadOptions options;
        EXPECT_EQ(iphone::IPhoneReader::languageName(QStringLiteral("en"), options.displayLocale), QString::fromUtf8(c.language))
            << c.locale;
    }
    QLocale::setDefault(QLocale::c());
}

}  // namespace
