#include "LocaleParam.h"

#include "batterylog/BatteryHealthParser.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

using namespace BatteryHealthParser;

namespace {

const Date importMoment = Date::fromUnix(1800000000);

std::optional<BatteryHealthRecord> lineRecord(const char* members)
{
    return extractRecord(QString::fromUtf8(members), importMoment, Form::line);
}

BatteryHealthRecord parsed(const QString& text)
{
    Result result = parse(text, importMoment);
    if (std::holds_alternative<BatteryHealthParseError>(result)) {
        ADD_FAILURE() << "no record in: " << text.toStdString();
        return {};
    }
    return std::get<BatteryHealthRecord>(result);
}

bool fails(const QString& text)
{
    return std::holds_alternative<BatteryHealthParseError>(parse(text, importMoment));
}

struct CycleCase {
    const char* members;
    std::optional<int64_t> cycles;
};

}  // namespace

class NumberForms : public UnderLocale {};

TEST_P(NumberForms, FirstKeyWithANumberDecidesTheCycleCount)
{
    const CycleCase cases[] = {
        {R"("last_value_CycleCount":812)", 812},
        {R"("last_value_CycleCount" :  812.9)", 812},
        {R"("last_value_CycleCount":-1)", std::nullopt},
        {R"("last_value_CycleCount":-0.5)", 0},
        {R"("last_value_CycleCount":0x10)", 0},
        {R"("last_value_CycleCount":1e3)", 1000},
        {R"("last_value_CycleCount":2.5E+2)", 250},
        {R"("last_value_CycleCount":1e-400)", 0},  // underflow is still a number
        {R"("last_value_CycleCount":100000)", 100000},
        {R"("last_value_CycleCount":100001,"CycleCount":5)", std::nullopt},  // out of range still decides
        {R"("last_value_CycleCount":1e999,"BatteryCycleCount":7)", 7},       // infinity is no number
        {R"("last_value_CycleCount":12.5.3,"CycleCount":5)", 5},
        {R"("last_value_CycleCount":3e,"CycleCount":6)", 6},
        {R"("last_value_CycleCount":"812","CycleCount":4)", 4},  // quoted numbers do not count
        {R"("BatteryCycleCount":9,"CycleCount":5)", 9},
        {R"("CycleCount":5)", 5},
        {R"("XCycleCount":5)", std::nullopt},  // only whole member names
        {R"("CycleCount":)", std::nullopt},
        {R"("CycleCount":1e30)", std::nullopt},  // past 64 bits
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.members);
        const auto record = lineRecord(c.members);
        ASSERT_EQ(record.has_value(), c.cycles.has_value());
        if (record) {
            EXPECT_EQ(record->cycleCount, *c.cycles);
        }
    }
}

TEST_P(NumberForms, OptionalFieldsKeepTheirRangesAndKeyOrder)
{
    struct Case {
        const char* members;
        std::optional<int> percent;
        std::optional<int> capacity;
        std::optional<int64_t> hours;
    };
    const Case cases[] = {
        {R"("CycleCount":1,"last_value_MaximumCapacityPercent":200)", 200, {}, {}},
        {R"("CycleCount":1,"last_value_MaximumCapacityPercent":201,"MaximumCapacityPercent":90)", {}, {}, {}},
        {R"("CycleCount":1,"last_value_MaximumCapacityPercent":99.9)", 99, {}, {}},
        {R"("CycleCount":1,"MaximumCapacityPercent":0)", 0, {}, {}},
        {R"("CycleCount":1,"last_value_NominalChargeCapacity":0.9)", {}, {}, {}},
        {R"("CycleCount":1,"last_value_NominalChargeCapacity":1)", {}, 1, {}},
        {R"("CycleCount":1,"NominalChargeCapacity":3012.7)", {}, 3012, {}},
        {R"("CycleCount":1,"NominalChargeCapacity":100001)", {}, {}, {}},
        {R"("CycleCount":1,"last_value_TotalOperatingTime":1000000)", {}, {}, 1000000},
        {R"("CycleCount":1,"last_value_TotalOperatingTime":1000001)", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const auto record = lineRecord(c.members);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->maximumCapacityPercent, c.percent);
        EXPECT_EQ(record->currentCapacity, c.capacity);
        EXPECT_EQ(record->operatingHours, c.hours);
    }
}

TEST_P(NumberForms, MaximumTemperatureIsInTenthsAndTheAverageIsNot)
{
    struct Case {
        const char* members;
        std::optional<double> average;
        std::optional<double> maximum;
    };
    const Case cases[] = {
        {R"("CycleCount":1,"last_value_MaximumTemperature":350,"last_value_AverageTemperature":35)", 35.0, 35.0},
        {R"("CycleCount":1,"last_value_MaximumTemperature":1200,"last_value_AverageTemperature":120)", 120.0, 120.0},
        {R"("CycleCount":1,"last_value_MaximumTemperature":1201,"last_value_AverageTemperature":120.5)", {}, {}},
        {R"("CycleCount":1,"last_value_MaximumTemperature":-500,"last_value_AverageTemperature":-50)", -50.0, -50.0},
        {R"("CycleCount":1,"last_value_MaximumTemperature":-501,"last_value_AverageTemperature":-50.01)", {}, {}},
        {R"("CycleCount":1,"last_value_MaximumTemperature":312.5,"last_value_AverageTemperature":29.75)", 29.75, 31.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const auto record = lineRecord(c.members);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->averageTemperature, c.average);
        EXPECT_EQ(record->maximumTemperature, c.maximum);
    }
}

TEST_P(NumberForms, RecordTimeComesFromTheLogWhenPlausible)
{
    const double now = importMoment.toUnix();
    struct Case {
        QString time;
        std::optional<double> unix;  // none: the import moment, inferred
    };
    const Case cases[] = {
        {QStringLiteral("1700000000"), 1700000000.0},
        {QStringLiteral("1700000000.25"), 1700000000.25},
        {QStringLiteral("0"), 0.0},
        {QStringLiteral("%1").arg(qint64(now) + 86400), now + 86400},
        {QStringLiteral("%1.5").arg(qint64(now) + 86400), std::nullopt},
        {QStringLiteral("-1"), std::nullopt},
        {QStringLiteral("\"1700000000\""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toStdString());
        const QString line = QStringLiteral(R"({"last_value_CycleCount":812,"last_value_UpdateTime":%1})").arg(c.time);
        const auto record = extractRecord(line, importMoment, Form::line);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->importedAt, importMoment);
        EXPECT_EQ(record->inferredDate, !c.unix.has_value());
        EXPECT_EQ(record->recordedAt, c.unix ? Date::fromUnix(*c.unix) : importMoment);
    }
    const auto known = lineRecord(R"("last_value_CycleCount":812,"last_value_UpdateTime":1700000000)");
    EXPECT_EQ(known->recordedAt.toDateTime().toString(Qt::ISODate), QStringLiteral("2023-11-14T22:13:20Z"));
}

KESTROVA_UNDER_LOCALES(NumberForms);

class LogParsing : public UnderLocale {};

TEST_P(LogParsing, BestLinePrefersLogTimesThenTheLatestThenTheLastLine)
{
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        int64_t winner;
    };
    const Case cases[] = {
        {"later time first", {R"({"CycleCount":1,"last_value_UpdateTime":1700000900})", R"({"CycleCount":2,"last_value_UpdateTime":1700000000})"}, 1},
        {"later time last", {R"({"CycleCount":1,"last_value_UpdateTime":1700000000})", R"({"CycleCount":2,"last_value_UpdateTime":1700000900})"}, 2},
        {"equal times", {R"({"CycleCount":1,"last_value_UpdateTime":1700000000})", R"({"CycleCount":2,"last_value_UpdateTime":1700000000})"}, 2},
        {"real time then none", {R"({"CycleCount":1,"last_value_UpdateTime":1700000000})", R"({"CycleCount":2})"}, 1},
        {"none then real time", {R"({"CycleCount":1})", R"({"CycleCount":2,"last_value_UpdateTime":1700000000})"}, 2},
        {"no times", {R"({"CycleCount":1})", R"({"CycleCount":2})", R"({"CycleCount":3})"}, 3},
        {"invalid lines skipped", {R"({"CycleCount":1})", R"({"CycleCount":-4})", R"({"other":1})"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString log = QStringLiteral("{\"header\":true}\n");
        for (const char* line : c.lines) log += QString::fromUtf8(line) + QStringLiteral("\r\n{\"unrelated\":5}\n");
        const BatteryHealthRecord record = parsed(log);
        EXPECT_EQ(record.cycleCount, c.winner);
    }
    const BatteryHealthRecord inferred = parsed(QStringLiteral("{\"CycleCount\":1}\n{\"CycleCount\":2}"));
    EXPECT_EQ(inferred.recordedAt, inferred.importedAt);
    EXPECT_EQ(inferred.inferredDate, true);
}

TEST_P(LogParsing, LinesEndAtEveryUnicodeLineBreak)
{
    // The time sits on the next line, so the battery line has none of its own.
    for (const char16_t* brk : {u"\n", u"\r", u"\u0085", u"\u2028", u"\u2029"}) {
        const QString log = QStringLiteral("{\"CycleCount\":3}") + QString::fromUtf16(brk) + QStringLiteral("{\"last_value_UpdateTime\":1700000000}");
        EXPECT_EQ(parsed(log).inferredDate, true) << QString::fromUtf16(brk).toStdString();
    }
    // A vertical tab breaks no line.
    EXPECT_EQ(parsed(QStringLiteral("{\"CycleCount\":3}\v{\"last_value_UpdateTime\":1700000000}")).inferredDate, false);
}

TEST_P(LogParsing, PropertyListIsReadOnlyWhenNoLineYieldsARecord)
{
    const QString plist = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<plist><dict>\n"
        "<key>last_value_CycleCount</key>\n\t<integer>812</integer>\n"
        "<key>last_value_MaximumCapacityPercent</key><integer>\u3000 87</integer>\n"
        "<key>last_value_MaximumTemperature</key>\n<real>351.0</real>\n"
        "<key>last_value_UpdateTime</key><string>1700000000</string>\n"
        "<key>last_value_CycleCount</key><integer>900</integer>\n"
        "</dict></plist>\n");
    const BatteryHealthRecord record = parsed(plist);
    EXPECT_EQ(record.cycleCount, 812);  // the first occurrence in the whole text
    EXPECT_EQ(record.maximumCapacityPercent, 87);
    EXPECT_EQ(record.maximumTemperature, 35.1);
    EXPECT_EQ(record.inferredDate, true);  // a string is not a number

    // A line holding both the marker and "<key>" is left to the property-list pass.
    const QString mixed = QStringLiteral("{\"CycleCount\":5} <key>CycleCount</key><integer>6</integer>");
    EXPECT_EQ(parsed(mixed).cycleCount, 6);
    // A line record wins over the property list.
    EXPECT_EQ(parsed(plist + QStringLiteral("{\"CycleCount\":7}\n")).cycleCount, 7);
    // Line members are not read in the property-list pass.
    EXPECT_TRUE(fails(QStringLiteral("<key>x</key>{\"CycleCount\" <key>a</key>: 5}")));
}

TEST_P(LogParsing, NoBatteryDataIsOneSentence)
{
    for (const QString& log : {QString(), QStringLiteral("{\"a\":1}\n{\"b\":2}"), QStringLiteral("{\"CycleCount\":-3}\n{\"CycleCount\":\"5\"}"),
                               QStringLiteral("<key>CycleCount</key><string>5</string>")})
        EXPECT_TRUE(fails(log)) << log.toStdString();
    EXPECT_EQ(description(BatteryHealthParseError::noBatteryData),
              QString::fromUtf8("这份文件里没有找到电池数据。请选最新日期、文件比较大的那份分析数据（名字以 Analytics 或 log-aggregated 开头）。"));
}

TEST_P(LogParsing, BytesAreMatchedAsTheirDecodingWould)
{
    // Ill-formed UTF-8 matches nothing, as the U+FFFD it decodes to; a well-formed white space or line
    // break counts whatever broken sequence stands before it.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<int64_t> cycles;
        bool inferred = true;
    };
    const QByteArray time = R"({"last_value_UpdateTime":1700000000})";
    const Case cases[] = {
        {"broken bytes before the member", "\xFF\xFE{\"CycleCount\":3}", 3},
        {"broken byte for white space", "{\"CycleCount\":\xFF" "3}", std::nullopt},
        {"no-break and ideographic spaces", "{\"CycleCount\"\xC2\xA0:\xE3\x80\x80" "4}", 4},
        {"ogham space mark", "{\"CycleCount\":\xE1\x9A\x80" "5}", 5},
        {"Mongolian vowel separator, no longer white space", "{\"CycleCount\":\xE1\xA0\x8E" "5}", std::nullopt},
        {"overlong space", "{\"CycleCount\":\xC0\xA0" "5}", std::nullopt},
        {"line feed after a cut sequence", "{\"CycleCount\":6}\xE2\x80\n" + time, 6},
        {"line separator after a broken lead", "{\"CycleCount\":7}\xF0\xE2\x80\xA8" + time, 7},
        {"lone byte of a next line", "{\"CycleCount\":8}\x85" + time, 8, false},
        {"next line", "{\"CycleCount\":9}\xC2\x85" + time, 9},
        {"broken byte after the number", "{\"CycleCount\":12\xFF", 12},
        {"narrow no-break space in a property list", "<key>CycleCount</key>\xE2\x80\xAF<integer>\n13</integer>", 13},
        {"broken byte in a property list", "<key>CycleCount</key>\xFF<integer>14</integer>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result fromBytes = parseUtf8(c.bytes, importMoment);
        EXPECT_EQ(fromBytes, parse(QString::fromUtf8(c.bytes), importMoment));
        const auto* record = std::get_if<BatteryHealthRecord>(&fromBytes);
        ASSERT_EQ(record != nullptr, c.cycles.has_value());
        if (record) {
            EXPECT_EQ(record->cycleCount, *c.cycles);
            EXPECT_EQ(record->inferredDate, c.inferred);
        }
    }
}

KESTROVA_UNDER_LOCALES(LogParsing);

TEST(BatteryHealthParser, PatternsAreMadeOncePerForm)
{
    EXPECT_EQ(&patterns(Form::line), &patterns(Form::line));
    EXPECT_NE(&patterns(Form::line), &patterns(Form::propertyList));
    for (const KeyPattern& pattern : patterns(Form::propertyList)) EXPECT_TRUE(pattern.opening.starts_with("<key>"));
}
