#include "batterylog/BatteryLogPDF.h"
#include "iphone/check/IPhoneCheckSnapshot.h"
#include "iphone/link/IPhoneReader.h"
#include "ui/speedtest/SpeedTestTexts.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The rows that show a date or a language name, under the locales a user may run with: the POSIX
// locale reads Chinese like every other text, the others write their own abbreviated style.
TEST(DateAndLanguageRows, FollowOneRuleInEveryLocale)
{
    const Date logged = Date::fromDateTime(QDateTime(QDate(2023, 11, 15), QTime(6, 13), Qt::UTC));
    const Date baseline = Date::fromDateTime(QDateTime(QDate(2026, 12, 17), QTime(10, 34), Qt::UTC));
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
        {"de_DE.UTF-8", "Nov. 15, 2023", "Nov. 15, 2023, 6:13 AM", "Dez. 17, 2026, 10:34 AM", "Englisch"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.locale);
        QLocale::setDefault(name.startsWith(QLatin1String("C.")) ? QLocale::c() : QLocale(name.section(QLatin1Char('.'), 0, 0)));

        iphone::IPhoneCheckSnapshot snapshot;
        snapshot.oldestLog = logged;
        EXPECT_EQ(iphone::text(iphone::IPhoneSnapshotField::oldestLog, snapshot), QString::fromUtf8(c.oldestLog)) << c.locale;

        BatteryHealthRecord record;
        record.recordedAt = logged;
        record.inferredDate = false;
        const auto rows = BatteryLogPDF::rows(record);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().label, QString::fromUtf8("记录时间"));
        EXPECT_EQ(rows.back().value, QString::fromUtf8(c.recordTime)) << c.locale;

        EXPECT_EQ(ui::speedtab::comparisonDateText(baseline), QString::fromUtf8(c.baseline)) << c.locale;

        const iphone::IPhoneReader::ReadOptions options;
        EXPECT_EQ(iphone::IPhoneReader::languageName(QStringLiteral("en"), options.displayLocale), QString::fromUtf8(c.language))
            << c.locale;
    }
    QLocale::setDefault(QLocale::c());
}

}  // namespace
