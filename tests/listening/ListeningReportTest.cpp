#include "listening/ListeningReport.h"
#include "testing/HostileTexts.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace listening;

namespace {

ListeningSummary summary(std::vector<ListeningDay> days, std::optional<double> level = 71.25)
{
    ListeningSummary s;
    for (const ListeningDay& d : days)
        s.duration += d.duration;
    s.firstRecord = days.empty() ? Date{} : days.front().date;
    s.averageDecibels = level;
    s.days = std::move(days);
    return s;
}

ListeningReport sample()
{
    ListeningReport r;
    r.importedAt = Date{756000000.123456789};
    r.timeZoneIdentifier = "Asia/Shanghai";
    const ListeningDay d1{Date{755971200}, 2700, 74.10799621323108};
    const ListeningDay d2{Date{756057600}, 0.1 + 0.2, std::nullopt};
    r.all = summary({d1, d2});
    r.devices = {{QStringLiteral("AirPods \"Pro\" \\ 耳机"), summary({d1})}, {std::nullopt, summary({d2}, std::nullopt)}};
    return r;
}

TEST(ListeningReport, WritesKeysInFieldOrderAndLeavesAbsentOnesOut)
{
    ListeningReport r;
    r.importedAt = Date{10.5};
    r.timeZoneIdentifier = "UTC";
    r.all = summary({{Date{0}, 60, 70}}, 70);
    r.devices = {{std::nullopt, summary({{Date{0}, 60, std::nullopt}}, std::nullopt)}};
    EXPECT_EQ(r.encode().value_or("").toStdString(),
              std::string("{\"importedAt\":10.5,\"timeZoneIdentifier\":\"UTC\",\"all\":{\"duration\":60,\"firstRecord\":0,"
                         "\"averageDecibels\":70,\"days\":[{\"date\":0,\"duration\":60,\"averageDecibels\":70}]},"
                         "\"devices\":[{\"summary\":{\"duration\":60,\"firstRecord\":0,\"days\":[{\"date\":0,"
                         "\"duration\":60}]}}]}"));
    r.devices[0].name = QStringLiteral("x");
    EXPECT_TRUE(r.encode()->contains("\"devices\":[{\"name\":\"x\",\"summary\":"));
}

TEST(ListeningReport, RoundTripIsExact)
{
    const ListeningReport r = sample();
    const std::optional<QByteArray> bytes = r.encode();
    ASSERT_TRUE(bytes);
    const std::optional<ListeningReport> back = ListeningReport::decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->encode(), bytes);
    EXPECT_TRUE(back->isValid());
}

TEST(ListeningReport, NonFiniteNumbersAreNotWritten)
{
    ListeningReport r = sample();
    r.all.days[0].averageDecibels = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(r.encode());
    r = sample();
    r.importedAt = Date{std::numeric_limits<double>::infinity()};
    EXPECT_FALSE(r.encode());
}

TEST(ListeningReport, Decoding)
{
    const QByteArray day = "{\"date\":0,\"duration\":60}";
    const QByteArray sum = "{\"duration\":60,\"firstRecord\":0,\"days\":[" + day + "]}";
    auto report = [&](const QByteArray& all, const QByteArray& devices, const QByteArray& extra = {}) {
        return "{\"importedAt\":1," + extra + "\"timeZoneIdentifier\":\"UTC\",\"all\":" + all + ",\"devices\":" + devices + "}";
    };
    // Nulls and missing optionals read as absent; unknown keys are ignored; order does not matter.
    const auto ok = ListeningReport::decode(report(
        "{\"days\":[{\"duration\":60,\"date\":0,\"averageDecibels\":null}],\"duration\":60,\"firstRecord\":0,\"x\":[1]}",
        "[{\"name\":null,\"summary\":" + sum + "}]", "\"future\":{\"a\":1},"));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->all.days[0].averageDecibels);
    EXPECT_FALSE(ok->devices[0].name);

    const QByteArray broken[] = {
        "",
        "[]",
        "{\"importedAt\":1}",
        report(sum, "[{\"name\":\"x\"}]"),                                    // device without summary
        report(sum, "[{\"name\":3,\"summary\":" + sum + "}]"),                // name of the wrong type
        report("{\"duration\":\"60\",\"firstRecord\":0,\"days\":[" + day + "]}", "[]"),
        report("{\"duration\":60,\"firstRecord\":\"0\",\"days\":[" + day + "]}", "[]"),
        report("{\"duration\":60,\"firstRecord\":0,\"days\":{}}", "[]"),
        report("{\"duration\":60,\"firstRecord\":0,\"days\":[{\"date\":0}]}", "[]"),
        report("{\"duration\":60,\"firstRecord\":0,\"averageDecibels\":\"70\",\"days\":[" + day + "]}", "[]"),
        report(sum, "{}"),
        "{\"importedAt\":1,\"timeZoneIdentifier\":7,\"all\":" + sum + ",\"devices\":[]}",
        "{\"importedAt\":1,\"all\":" + sum + ",\"devices\":[]}",
    };
    for (const QByteArray& b : broken)
        EXPECT_FALSE(ListeningReport::decode(b)) << b.constData();

    // A hand-edited name comes back as one short clean line; one that shows nothing is no name.
    const std::pair<QString, std::optional<QString>> names[] = {
        {testing_texts::accentPile(), QString(QChar(QChar::ReplacementCharacter))},
        {testing_texts::reversedEvil(), QStringLiteral("evil")},
        {testing_texts::endlessName(), QString(128, u'x')},
        {QString(QChar(0x202E)) + QChar(0x200B) + QStringLiteral("\n"), std::nullopt},
        {QStringLiteral("AirPods Pro"), QStringLiteral("AirPods Pro")},
    };
    for (const auto& [stored, kept] : names) {
        const QByteArray name = QJsonDocument(QJsonArray{stored}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        const auto read = ListeningReport::decode(report(sum, "[{\"name\":" + name + ",\"summary\":" + sum + "}]"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->devices[0].name, kept);
    }
}

TEST(ListeningReport, Validation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        void (*change)(ListeningReport&);
    };
    static double bad;
    const Case cases[] = {
        {"zero duration", [](ListeningReport& r) { r.all.duration = 0; }},
        {"negative duration", [](ListeningReport& r) { r.all.duration = -1; }},
        {"nan duration", [](ListeningReport& r) { r.all.duration = bad; }},
        {"no days", [](ListeningReport& r) { r.all.days.clear(); }},
        {"first record off", [](ListeningReport& r) { r.all.firstRecord.seconds += 1e-6; }},
        {"same date", [](ListeningReport& r) { r.all.days[1].date = r.all.days[0].date; }},
        {"descending", [](ListeningReport& r) { std::swap(r.all.days[0], r.all.days[1]); r.all.firstRecord = r.all.days[0].date; }},
        {"day of zero", [](ListeningReport& r) { r.all.days[1].duration = 0; }},
        {"no devices", [](ListeningReport& r) { r.devices.clear(); }},
        {"device invalid", [](ListeningReport& r) { r.devices[1].summary.days[0].duration = -5; }},
        {"unknown zone", [](ListeningReport& r) { r.timeZoneIdentifier = "Mars/Olympus_Mons"; }},
        {"empty zone", [](ListeningReport& r) { r.timeZoneIdentifier.clear(); }},
    };
    for (double value : {nan, inf}) {
        bad = value;
        for (const Case& c : cases) {
            ListeningReport r = sample();
            ASSERT_TRUE(r.isValid());
            c.change(r);
            EXPECT_FALSE(r.isValid()) << c.name;
        }
    }
    // A zone the system knows, not the current one, and levels, names and sums are not examined.
    ListeningReport r = sample();
    r.timeZoneIdentifier = "Europe/Berlin";
    r.all.duration = 1;
    r.all.averageDecibels = -500;
    r.devices[0].name = QString();
    EXPECT_TRUE(r.isValid());
}

}  // namespace
