/*
 * Checks how AccessoryBattery turns a Bluetooth JSON report and a power-supply directory tree into
 * per-device battery records. Parser cases build reports with report() and compare the name, parts
 * and kind of each record. Power-supply cases read a fixture tree through platform::SysFs. readAll
 * and merged are checked for how the two sources combine: records match by canonically equivalent
 * name, a duplicate is dropped, and the result is ordered without regard to case, with numbers
 * compared by value. levelText and lowestLevel are checked on records built by hand.
 */
#include "readings/AccessoryBattery.h"

#include "TestEnvironment.h"

#include <QStringList>
#include <gtest/gtest.h>

using Kind = AccessoryBattery::Kind;
using Part = AccessoryBattery::Part;

namespace {

// A report with one controller and one connected device holding `members`.
QByteArray report(const QString& name, const QString& members)
{
    // Builds one controller whose device_connected list holds a single object keyed by name. The
    // members text is spliced in raw, so it must be valid JSON member text. The two-argument arg
    // fills %1 and %2 in one pass, so a percent sign inside members is not taken as a placeholder.
    return QStringLiteral(R"({"SPBluetoothDataType":[{"device_connected":[{"%1":{%2}}]}]})").arg(name, members).toUtf8();
}

// Wraps a UTF-8 literal as a part label, so expected labelled parts can be written beside
// std::nullopt for an unlabelled level.
std::optional<QString> label(const char* text) { return QString::fromUtf8(text); }

// Keeps record names in list order, so one comparison checks both which records exist and how they
// are sorted.
QStringList names(const std::vector<AccessoryBattery>& list)
{
    QStringList out;
    for (const auto& a : list) out << a.name;
    return out;
}

}  // namespace

TEST(AccessoryBattery, ParserReadsThePercentTexts)
{
    struct Case {
        const char* members;
        std::vector<Part> parts;  // empty: the device is skipped
    };
    // The earbud case shows the expected part order is left, right, then case, not the order of
    // keys in the input. Two unlabelled levels keep main first. Spaces around the digits and the
    // percent sign are tolerated (" 7 % " gives 0.07). Texts above 100, numbers not written as
    // text, digits of another script and a value too large for an integer are rejected. A device
    // whose only level is rejected gives no record. When only one of several parts is rejected,
    // just that part is dropped, as the last case shows.
    const Case cases[] = {
        {R"("device_batteryLevelMain":"85%")", {{std::nullopt, 0.85}}},
        {R"("device_batteryLevelMain":"100%","device_batteryLevel":"90%")", {{std::nullopt, 1.0}, {std::nullopt, 0.9}}},
        {R"("device_batteryLevelCase":"100%","device_batteryLevelLeft":"80%","device_batteryLevelRight":"75%")",
         {{label("左"), 0.8}, {label("右"), 0.75}, {label("盒"), 1.0}}},
        {R"("device_batteryLevelMain":"0%")", {{std::nullopt, 0.0}}},
        {R"("device_batteryLevelMain":" 7 % ")", {{std::nullopt, 0.07}}},
        {R"("device_batteryLevelMain":"N/A")", {}},
        {R"("device_batteryLevelMain":"")", {}},
        {R"("device_batteryLevelMain":"%")", {}},
        {R"("device_batteryLevelMain":"101%")", {}},
        {R"("device_batteryLevelMain":85)", {}},
        {R"("device_batteryLevelMain":"٨٥%")", {}},  // digits of another script do not parse
        {R"("device_batteryLevelMain":"99999999999999999999%")", {}},
        {R"("device_batteryLevelLeft":"N/A","device_batteryLevelRight":"60%")", {{label("右"), 0.6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        auto list = AccessoryBattery::parseSystemProfiler(report(QStringLiteral("Pods"), QString::fromUtf8(c.members)));
        // An empty expectation means the parser must return no record at all, not a record without
        // parts.
        if (c.parts.empty()) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        // Otherwise exactly one record, named after the object key passed to report().
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, QStringLiteral("Pods"));
        EXPECT_EQ(list[0].parts, c.parts);
    }
}

// Each document breaks the expected shape at one level, from text that is not JSON down to a
// device value that is not an object, and each must give an empty list. The A-and-B document shows
// that one malformed entry in device_connected discards the whole report, including the valid A.
TEST(AccessoryBattery, ParserSkipsWhatIsNotTheExpectedShape)
{
    const char* documents[] = {
        "",
        "not json",
        "[]",
        R"({})",
        R"({"SPBluetoothDataType":{}})",
        R"({"SPBluetoothDataType":[1]})",
        R"({"SPBluetoothDataType":[{}]})",
        R"({"SPBluetoothDataType":[{"device_connected":{}}]})",
        R"({"SPBluetoothDataType":[{"device_connected":[{"A":{"device_batteryLevelMain":"50%"}}, "B"]}]})",
        R"({"SPBluetoothDataType":[{"device_connected":[{"A":"50%"}]}]})",
    };
    for (const char* doc : documents) {
        SCOPED_TRACE(doc);
        EXPECT_TRUE(AccessoryBattery::parseSystemProfiler(QByteArray(doc)).empty());
    }

    // Every controller and every device counts; duplicates stay for the merge to drop.
    auto list = AccessoryBattery::parseSystemProfiler(QByteArray(R"({"SPBluetoothDataType":[
        {"device_connected":[{"A":{"device_batteryLevel":"10%"}},{"A":{"device_batteryLevel":"20%"}}]},
        {"device_not_connected":[{"C":{"device_batteryLevel":"30%"}}]},
        {"device_connected":[{"B":{"device_batteryLevel":"40%"}, "skip":[]}]}]})"));
    // Both A entries stay. C is absent because only device_connected lists are read. The extra
    // "skip" member with an array value beside B does not stop B from counting.
    EXPECT_EQ(names(list), (QStringList{"A", "A", "B"}));
}

// Each labelled part renders as its label and a whole percentage, with " · " between parts; a
// single unlabelled part renders as the bare percentage. lowestLevel is the minimum over all
// parts: 0.75 from 0.8, 0.75 and 1.0.
TEST(AccessoryBattery, LevelTextAndLowestLevel)
{
    AccessoryBattery pods{QStringLiteral("AirPods Pro"), Kind::headphones,
                          {{label("左"), 0.8}, {label("右"), 0.75}, {label("盒"), 1.0}}};
    EXPECT_EQ(pods.levelText(), QString::fromUtf8("左 80% · 右 75% · 盒 100%"));
    EXPECT_DOUBLE_EQ(pods.lowestLevel(), 0.75);

    AccessoryBattery mouse{QStringLiteral("Mouse"), Kind::mouse, {{std::nullopt, 0.29}}};
    EXPECT_EQ(mouse.levelText(), QStringLiteral("29%"));
    EXPECT_DOUBLE_EQ(mouse.lowestLevel(), 0.29);

    // With no parts the text is empty and the lowest level reads as full, 1.0.
    AccessoryBattery none{QStringLiteral("X"), Kind::other, {}};
    EXPECT_EQ(none.levelText(), QString());
    EXPECT_DOUBLE_EQ(none.lowestLevel(), 1.0);
}

// Names in English or Chinese are matched without regard to case. The mixed names show trackpad
// beating mouse and keyboard beating mouse when both words appear. A name matching nothing,
// including the empty name, is other.
TEST(AccessoryBattery, KindFromName)
{
    const std::pair<const char*, Kind> cases[] = {
        {"Slim Keyboard 2", Kind::keyboard},
        {"Travel Mouse", Kind::mouse},
        {"Magic Trackpad", Kind::trackpad},
        {"Studio Beats Buds", Kind::headphones},
        {"Jane's AirPods", Kind::headphones},
        {"蓝牙耳机", Kind::headphones},
        {"无线键盘", Kind::keyboard},
        {"罗技鼠标", Kind::mouse},
        {"妙控触控板", Kind::trackpad},
        {"Game Controller", Kind::other},
        {"Keyboard and Mouse Combo", Kind::keyboard},
        {"MOUSE TRACKPAD", Kind::trackpad},
        {"", Kind::other},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AccessoryBattery::kindFromName(QString::fromUtf8(name)), kind);
    }
}

// A device_minorType text of Headset or Headphones, in any case, makes the kind headphones even
// against a keyboard name. Any other minor type, or a non-text one, leaves the kind taken from the
// name.
TEST(AccessoryBattery, MinorTypeHeadsetWinsOverTheName)
{
    struct Case {
        const char* name;
        const char* minor;
        Kind kind;
    };
    const Case cases[] = {
        {"Game Controller", R"("device_minorType":"Headset",)", Kind::headphones},
        {"Slim Keyboard 2", R"("device_minorType":"HEADPHONES",)", Kind::headphones},
        {"Slim Keyboard 2", R"("device_minorType":"Keyboard",)", Kind::keyboard},
        {"Slim Keyboard 2", R"("device_minorType":7,)", Kind::keyboard},
        {"Speaker", "", Kind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = AccessoryBattery::parseSystemProfiler(
            report(QString::fromUtf8(c.name), QString::fromUtf8(c.minor) + R"("device_batteryLevelMain":"50%")"));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].kind, c.kind);
    }
}

TEST(AccessoryBattery, PeripheralBatteriesFromPowerSupplies)
{
    platform::SysFs fs((testenv::fixtures() + "/accessories").toStdString());
    // The laptop's own battery, a level of -1 or 255, a level word only, a blank name and a second
    // sighting of one name are all left out. A game controller states no model name: its HID name counts.
    const std::vector<AccessoryBattery> expected = {
        {QStringLiteral("Slim Keyboard 2"), Kind::keyboard, {{std::nullopt, 0.64}}},
        {QStringLiteral("Travel Mouse"), Kind::mouse, {{std::nullopt, 0.12}}},
        {QStringLiteral("DualSense Wireless Controller"), Kind::other, {{std::nullopt, 0.7}}},
        {QStringLiteral("Wireless Controller"), Kind::other, {{std::nullopt, 1.0}}},
    };
    // The comparison is over a vector, so both the set of records and their order must match.
    EXPECT_EQ(AccessoryBattery::readPowerSupplies(fs), expected);
    // A root directory that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(AccessoryBattery::readPowerSupplies(platform::SysFs("/nonexistent")).empty());
}

TEST(AccessoryBattery, ReadAllKeepsThePeripheralRecordOfAName)
{
    platform::SysFs fs((testenv::fixtures() + "/accessories").toStdString());
    const QByteArray bluetooth = R"({"SPBluetoothDataType":[{"device_connected":[
        {"Slim Keyboard 2":{"device_batteryLevelMain":"80%"}},
        {"AirPods Pro":{"device_batteryLevelLeft":"80%","device_batteryLevelRight":"75%","device_batteryLevelCase":"100%"}},
        {"AirPods Pro":{"device_batteryLevelMain":"10%"}}]}]})";
    // The report arrives through a callable, so the test supplies fixed JSON instead of a live
    // query.
    auto list = AccessoryBattery::readAll(fs, [&] { return bluetooth; });
    // The merged list is sorted by name. The keyboard named in both sources appears once, and the
    // second earbud entry with the same name is dropped.
    EXPECT_EQ(names(list), (QStringList{"AirPods Pro", "DualSense Wireless Controller", "Slim Keyboard 2", "Travel Mouse", "Wireless Controller"}));
    // The first earbud entry survives, with its three labelled parts.
    EXPECT_EQ(list[0].levelText(), QString::fromUtf8("左 80% · 右 75% · 盒 100%"));
    // The keyboard keeps the power-supply level of 64%, not the 80% from the report.
    EXPECT_EQ(list[2].parts, (std::vector<Part>{{std::nullopt, 0.64}}));

    // No power supplies and an empty report give an empty list.
    EXPECT_EQ(AccessoryBattery::readAll(platform::SysFs("/nonexistent"), [] { return QByteArray(); }),
              std::vector<AccessoryBattery>{});
}

TEST(AccessoryBattery, NamesMatchWhenCanonicallyEquivalent)
{
    const QString composed = QString::fromUtf8("Caf\u00e9 Mouse");
    const QString decomposed = QString::fromUtf8("Cafe\u0301 Mouse");
    // The first argument's record wins for a shared name. The composed and decomposed spellings
    // match, so the 0.9 record is dropped. The lowercase spelling still differs and stays as a
    // second record.
    auto list = AccessoryBattery::merged({{composed, Kind::mouse, {{std::nullopt, 0.5}}}},
                                         {{decomposed, Kind::mouse, {{std::nullopt, 0.9}}},
                                          {QStringLiteral("cafe\u0301 mouse"), Kind::mouse, {{std::nullopt, 0.7}}}});
    ASSERT_EQ(list.size(), 2u);  // case still tells names apart
    EXPECT_EQ(list[0].name, composed);
    EXPECT_EQ(list[0].parts[0].level, 0.5);

    AccessoryBattery a{composed, Kind::mouse, {{std::nullopt, 0.5}}};
    AccessoryBattery b{decomposed, Kind::mouse, {{std::nullopt, 0.5}}};
    // Record equality compares names by canonical equivalence, but compares the levels of the
    // parts exactly.
    EXPECT_EQ(a, b);
    b.parts[0].level = 0.6;
    EXPECT_NE(a, b);
}

TEST(AccessoryBattery, SortedLikeAFileBrowser)
{
    auto record = [](const char* name) { return AccessoryBattery{QString::fromUtf8(name), Kind::other, {{std::nullopt, 1}}}; };
    // Numbers inside names compare by value, so 2, 9 and 10 sort in that order. The second "mouse"
    // is dropped as a duplicate of the first list's "mouse". "Mouse" differs only in case, so it
    // stays.
    auto list = AccessoryBattery::merged({record("Keyboard 10"), record("mouse"), record("Keyboard 9")},
                                         {record("Mouse"), record("AirPods"), record("keyboard 2"), record("mouse")});
    // "mouse" before "Mouse": equal without case, so the merged order stays.
    EXPECT_EQ(names(list), (QStringList{"AirPods", "keyboard 2", "Keyboard 9", "Keyboard 10", "mouse", "Mouse"}));
}
