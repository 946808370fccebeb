#include "monitor/MacAlertEvent.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

namespace {

MacAlertEvent fullEvent()
{
    MacAlertEvent e;
    e.id = QUuid::fromString(QStringLiteral("6f1c2a8e-94b1-4d0e-b7f3-0a1b2c3d4e5f"));
    e.kind = AlertKind::temperature;
    e.triggeredAt = Date{735000000.25};
    e.observedDuration = 30;
    e.extreme = 97.5;
    e.threshold = 95;
    e.cpu = 0.83;
    e.memoryUsedFraction = 0.61;
    e.memoryPressureLevel = 1;
    e.storageFreeFraction = 0.2;
    e.thermalLevel = 2;
    e.cpuTemperature = 97.5;
    e.topApp = QStringLiteral("编译器");
    return e;
}

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(AlertEvent, RoundTripsWithDatesUuidsAndKindsAsWritten)
{
    const MacAlertEvent e = fullEvent();
    auto json = eventToJson(e);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->value("id").toString(), "6F1C2A8E-94B1-4D0E-B7F3-0A1B2C3D4E5F");
    EXPECT_EQ(json->value("kind").toString(), "temperature");
    EXPECT_EQ(json->value("triggeredAt").toDouble(), 735000000.25);
    EXPECT_EQ(eventFromJson(*json), e);

    MacAlertEvent bare = e;
    bare.cpu.reset();
    bare.memoryUsedFraction.reset();
    bare.memoryPressureLevel.reset();
    bare.storageFreeFraction.reset();
    bare.cpuTemperature.reset();
    bare.topApp.reset();
    auto bareJson = eventToJson(bare);
    ASSERT_TRUE(bareJson);
    EXPECT_EQ(bareJson->keys(), (QStringList{"extreme", "id", "kind", "observedDuration", "thermalLevel", "threshold",
                                             "triggeredAt"}));
    EXPECT_EQ(eventFromJson(*bareJson), bare);
    // A name that shows nothing reads as no name.
    QJsonObject invisible = *bareJson;
    invisible.insert("topApp", QString::fromUtf8("\u200B\u202E "));
    EXPECT_EQ(eventFromJson(invisible), bare);
}

TEST(AlertEvent, NonFiniteNumbersAreNeverWrittenAsNull)
{
    MacAlertEvent e = fullEvent();
    e.cpu = NAN;
    EXPECT_FALSE(eventToJson(e));
    e = fullEvent();
    e.extreme = INFINITY;
    EXPECT_FALSE(eventToJson(e));
}

TEST(AlertEvent, ReadingRejectsWhatItCannotTrust)
{
    const char* base = R"({"id":"6f1c2a8e-94b1-4d0e-b7f3-0a1b2c3d4e5f","kind":"cpu","triggeredAt":1,"observedDuration":60,
                          "extreme":0.95,"threshold":0.9,"thermalLevel":0})";
    ASSERT_TRUE(eventFromJson(parse(base)));
    EXPECT_EQ(eventFromJson(parse(base))->id.toString(QUuid::WithoutBraces), "6f1c2a8e-94b1-4d0e-b7f3-0a1b2c3d4e5f");

    const std::pair<const char*, QJsonValue> broken[] = {
        {"kind", "battery"},         {"kind", "CPU"},          {"id", "not-a-uuid"}, {"id", 5},
        {"triggeredAt", "yesterday"}, {"thermalLevel", 1.5},   {"threshold", QJsonValue::Null},
        {"topApp", 7},               {"memoryPressureLevel", "2"},
    };
    for (const auto& [key, value] : broken) {
        QJsonObject o = parse(base);
        o.insert(key, value);
        EXPECT_FALSE(eventFromJson(o)) << key;
    }
    for (const char* required : {"id", "kind", "triggeredAt", "observedDuration", "extreme", "threshold", "thermalLevel"}) {
        QJsonObject o = parse(base);
        o.remove(required);
        EXPECT_FALSE(eventFromJson(o)) << required;
    }

    // Readings of the moment outside their range, as a hand edit leaves them; the threshold comes
    // from the settings and is logged as the alert engine fired it.
    const std::tuple<const char*, const char*, double> outOfRange[] = {
        {"cpu", "extreme", -5},          {"cpu", "cpu", 1e300},          {"storage", "extreme", 1.5},
        {"cpu", "memoryUsedFraction", -0.1}, {"cpu", "storageFreeFraction", 2},
        {"temperature", "extreme", 1e300}, {"cpu", "cpuTemperature", -300},
        {"cpu", "triggeredAt", 1e300},     {"cpu", "triggeredAt", -1e9},
    };
    for (const auto& [kind, key, value] : outOfRange) {
        QJsonObject o = parse(base);
        o.insert("kind", kind);
        o.insert(key, value);
        EXPECT_FALSE(eventFromJson(o)) << kind << ' ' << key;
    }
    const std::tuple<const char*, const char*, double> kept[] = {
        {"cpu", "threshold", -0.5}, {"storage", "threshold", 1e298}, {"memory", "extreme", 7},
        {"thermal", "extreme", -1},  {"temperature", "extreme", 130}, {"cpu", "cpuTemperature", 5},
        {"cpu", "triggeredAt", -978307200}, {"cpu", "triggeredAt", 252423993600},  // 1970 and 10000
    };
    for (const auto& [kind, key, value] : kept) {
        QJsonObject o = parse(base);
        o.insert("kind", kind);
        o.insert(key, value);
        EXPECT_TRUE(eventFromJson(o)) << kind << ' ' << key;
    }

    QJsonObject extra = parse(base);
    extra.insert("cpu", QJsonValue::Null);
    extra.insert("somethingNew", true);
    auto e = eventFromJson(extra);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->cpu);
}

}  // namespace
