#include "ui/kit/TimeTicks.h"

#include <QDateTime>
#include <gtest/gtest.h>

using ui::chart::localTimeTicks;

namespace {

double unixOf(int y, int mo, int d, int h, int mi, const QTimeZone& zone)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi), zone).toSecsSinceEpoch());
}

QStringList wallTimes(const std::vector<double>& ticks, const QTimeZone& zone, const char* format)
{
    QStringList out;
    for (double t : ticks) out << QDateTime::fromSecsSinceEpoch(qint64(t), zone).toString(QLatin1String(format));
    return out;
}

}  // namespace

TEST(LocalTimeTicks, RoundWallTimesForEachSpan)
{
    const QTimeZone shanghai("Asia/Shanghai");
    const struct {
        double span;
        int count;
        const char* format;
        QStringList expected;
    } cases[] = {
        {3600, 3, "HH:mm", {"09:30", "10:00"}},                // an hour: half hours
        {1200, 5, "HH:mm", {"09:45", "09:50", "09:55", "10:00"}},  // an event's window: 5 minutes
        {86400, 3, "HH:mm", {"12:00", "00:00"}},               // a day: twelve hours
        {604800, 3, "MM-dd HH:mm", {"12-11 00:00", "12-14 00:00"}},  // a week: three days, at midnight
    };
    const double end = unixOf(2026, 12, 16, 10, 3, shanghai);
    for (const auto& c : cases) {
        const auto ticks = localTimeTicks(end - c.span, end, c.count, shanghai);
        EXPECT_EQ(wallTimes(ticks, shanghai, c.format), c.expected) << c.span;
    }
}

TEST(LocalTimeTicks, HalfHourZoneAndClockChangeKeepRoundLabels)
{
    // India is 5:30 ahead of UTC: labels still fall on its own whole hours.
    const QTimeZone kolkata("Asia/Kolkata");
    const double end = unixOf(2026, 12, 16, 10, 3, kolkata);
    const auto ticks = localTimeTicks(end - 86400, end, 3, kolkata);
    EXPECT_EQ(wallTimes(ticks, kolkata, "HH:mm"), QStringList({"12:00", "00:00"}));

    // Berlin skips 02:00–03:00 on 29 March 2026; every label is a round wall time, ascending, once.
    const QTimeZone berlin("Europe/Berlin");
    const double start = unixOf(2026, 3, 28, 22, 0, berlin);
    for (double span : {3600.0 * 6, 86400.0, 604800.0}) {
        const auto t = localTimeTicks(start, start + span, 5, berlin);
        ASSERT_FALSE(t.empty()) << span;
        for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]);
        for (const QString& label : wallTimes(t, berlin, "mm")) EXPECT_EQ(label, QStringLiteral("00"));
    }
    const auto hours = localTimeTicks(unixOf(2026, 3, 29, 0, 30, berlin), unixOf(2026, 3, 29, 5, 30, berlin), 5, berlin);
    EXPECT_EQ(wallTimes(hours, berlin, "HH:mm"), QStringList({"01:00", "03:00", "04:00", "05:00"}));
}

TEST(LocalTimeTicks, NothingForAnEmptyOrBrokenSpan)
{
    EXPECT_TRUE(localTimeTicks(100, 100, 3).empty());
    EXPECT_TRUE(localTimeTicks(200, 100, 3).empty());
    EXPECT_TRUE(localTimeTicks(0, std::numeric_limits<double>::infinity(), 3).empty());
}
