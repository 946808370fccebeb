#include "monitor/HistoryAccumulator.h"
#include "monitor/HistoryRecord.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// Both readers must agree on every line, and on whether its name had to be cleaned: the quick one
// may only give up, never differ.
void expectAgreement(const QByteArray& line)
{
    bool quickCleaned = false, jsonCleaned = false;
    EXPECT_EQ(decodeHistoryLine(line, &quickCleaned), decodeHistoryJson(line, &jsonCleaned)) << line.constData();
    EXPECT_EQ(quickCleaned, jsonCleaned) << line.constData();
}

HistoryRecord full()
{
    HistoryRecord r;
    r.time = Date{819079380.25};
    r.cpu = 0.973;
    r.memory = 0.5;
    r.pressureLevel = 2;
    r.temperature = 61.5;
    r.battery = 0.8;
    r.down = 1234.5;
    r.up = 17;
    r.diskRead = 1e9;
    r.diskWrite = 3e-7;
    r.topApp = QStringLiteral("Safari");
    r.gpu = 0.25;
    r.power = 12.75;
    r.thermalLevel = 1;
    r.storageFreeFraction = 0.42;
    r.peakTemperature = 70.125;
    return r;
}

}  // namespace

TEST(HistoryLineReader, WrittenLinesReadBackExactly)
{
    HistoryRecord bare;
    bare.time = Date{-5};
    for (const HistoryRecord& r : {full(), bare}) {
        QByteArray line = *encodeHistoryLine(r);
        line.chop(1);
        EXPECT_EQ(decodeHistoryLine(line), r);
        expectAgreement(line);
    }
}

TEST(HistoryLineReader, AgreesOnOddLines)
{
    const char* const lines[] = {
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0})",  // one required missing
        R"({"time":1,"time":2,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({ "time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":01,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":1e400,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":-0,"cpu":1E+2,"memory":0.5e-3,"down":0,"up":0,"diskRead":0,"diskWrite":0,"x":[1]})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"pressureLevel":1.5})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"pressureLevel":null})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"thermalLevel":9007199254740993})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"topApp":"a\"b"})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"topApp":"微信"})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"topApp":""})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"topApp":5})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"gpu":"0.5"})",
        R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0}x)",
        R"({"time":1,"cpu":.5,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":1,"cpu":5.,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({"time":1,"cpu":-,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0})",
        R"({})",
        R"({)",
        "",
    };
    for (const char* line : lines) expectAgreement(QByteArray(line));

    // Names are kept to 256 characters, cut or cleaned alike by both.
    const QByteArray start = R"({"time":1,"cpu":0,"memory":0,"down":0,"up":0,"diskRead":0,"diskWrite":0,"topApp":")";
    for (const QByteArray& name : {QByteArray(256, 'x'), QByteArray(257, 'x'), QByteArray(300'000, 'x'),
                                   QByteArray(R"(\u202eevil\u202c)"), QByteArray(R"(a\tb)")}) {
        const QByteArray line = start + name + "\"}";
        expectAgreement(line);
        bool cleaned = false;
        const auto r = decodeHistoryLine(line, &cleaned);
        ASSERT_TRUE(r);
        EXPECT_LE(r->topApp->size(), 256);
        EXPECT_EQ(cleaned, name.size() != 256);
    }
    // A name that shows nothing is no name: both leave it out, and the line is not what would be written.
    for (const QByteArray& name : {QByteArray(""), QByteArray("   "), QByteArray(R"(\u200b\u202e )"), QByteArray(R"(\u0001)")}) {
        const QByteArray line = start + name + "\"}";
        expectAgreement(line);
        bool cleaned = false;
        const auto r = decodeHistoryLine(line, &cleaned);
        ASSERT_TRUE(r) << line.constData();
        EXPECT_EQ(r->topApp, std::nullopt) << line.constData();
        EXPECT_TRUE(cleaned) << line.constData();
    }
}

TEST(HistoryLineReader, AgreesOnMangledLines)
{
    // Every single-byte change of a written line, from a fixed seed: byte flips, cuts and inserts.
    QByteArray base = *encodeHistoryLine(full());
    base.chop(1);
    std::mt19937 random(20261216);
    const char alphabet[] = "{}[]\":,.-+eE0123456789 nultrfas\\x";
    for (int i = 0; i < 4000; ++i) {
        QByteArray line = base;
        const auto at = qsizetype(random() % size_t(line.size()));
        switch (random() % 3) {
        case 0: line[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
        case 1: line.remove(at, 1 + qsizetype(random() % 4)); break;
        case 2: line.insert(at, alphabet[random() % (sizeof alphabet - 1)]); break;
        }
        expectAgreement(line);
    }
}

TEST(HistoryLineReader, ValuesOutsideTheirRangeMakeTheLineUnreadable)
{
    // A hand-edited value each, as `key` and the number's text; both readers must drop the line.
    const QByteArray hundredDigits = "1" + QByteArray(99, '0');
    const QByteArray threeHundredDigits = "1" + QByteArray(299, '0');
    const std::pair<const char*, QByteArray> dropped[] = {
        {"cpu", "1e999"},           {"cpu", "-1e999"},         {"cpu", "NaN"},
        {"cpu", "\"nan\""},         {"cpu", "-5"},             {"cpu", "1.0000001"},
        {"memory", "1e308"},        {"memory", "-0.01"},       {"gpu", "-1"},
        {"gpu", "100"},             {"storageFreeFraction", "1.5"}, {"battery", "-0.2"},
        {"battery", "2.5"},         {"down", "-1"},            {"up", "1e16"},
        {"diskRead", hundredDigits}, {"diskWrite", "-1e-300"},  {"temperature", threeHundredDigits},
        {"temperature", "-273.15"}, {"temperature", "251"},    {"peakTemperature", "1e300"},
        {"power", "-5"},            {"power", "1e6"},          {"pressureLevel", "3"},
        {"pressureLevel", "-1"},    {"thermalLevel", "4"},     {"thermalLevel", "-1"},
        {"time", "1e300"},          {"time", "252423993601"},  {"time", "-978307201"},
    };
    // Honest extremes stay: full and idle fractions, a gauge a little over full, the widest band of
    // temperatures, the top rate and power.
    const std::pair<const char*, QByteArray> kept[] = {
        {"cpu", "0"},          {"cpu", "1"},           {"memory", "1"},           {"gpu", "0"},
        {"storageFreeFraction", "1"}, {"battery", "1.05"}, {"battery", "2"},       {"down", "1e15"},
        {"diskWrite", "3e-7"}, {"temperature", "-100"}, {"temperature", "250"},   {"peakTemperature", "130"},
        {"power", "0"},        {"power", "100000"},    {"pressureLevel", "2"},    {"thermalLevel", "3"},
        {"time", "-978307200"}, {"time", "252423993600"},  // 1970 and 10000
    };
    const char* const required[] = {"time", "cpu", "memory", "down", "up", "diskRead", "diskWrite"};
    auto lineWith = [&](const char* key, const QByteArray& value) {
        QByteArray line = "{";
        bool replaced = false;
        for (const char* name : required) {
            const bool ours = qstrcmp(name, key) == 0;
            replaced = replaced || ours;
            line += '"' + QByteArray(name) + "\":" + (ours ? value : QByteArray("0.5")) + ',';
        }
        if (!replaced) line += '"' + QByteArray(key) + "\":" + value + ',';
        line.back() = '}';
        return line;
    };
    for (const auto& [key, value] : dropped) {
        const QByteArray line = lineWith(key, value);
        EXPECT_FALSE(decodeHistoryLine(line)) << line.constData();
        EXPECT_FALSE(decodeHistoryJson(line)) << line.constData();
    }
    for (const auto& [key, value] : kept) {
        const QByteArray line = lineWith(key, value);
        EXPECT_TRUE(decodeHistoryLine(line)) << line.constData();
        expectAgreement(line);
    }

    // A negative zero reads as zero, never shown with a sign.
    const auto zero = decodeHistoryLine(lineWith("cpu", "-0.0"));
    ASSERT_TRUE(zero);
    EXPECT_FALSE(std::signbit(zero->cpu));
    expectAgreement(lineWith("cpu", "-0.0"));
}

TEST(HistoryLineReader, EveryMinuteTheAccumulatorMakesReadsBack)
{
    // The readers bound neither rates nor the battery level: a counter glitch or an overfull gauge
    // is held at the top of what the file takes instead of costing the minute.
    MinuteSample s;
    s.cpu = 1;
    s.memory = 0;
    s.down = 1.8e19;
    s.diskWrite = 1e300;
    s.battery = 40;
    s.temperature = 5;
    s.peakTemperature = 130;
    s.power = 4999.9;
    s.gpu = 1;
    s.storageFreeFraction = 0;
    s.pressureLevel = 2;
    s.thermalState = 3;
    HistoryAccumulator minute;
    minute.add(s);
    const HistoryRecord r = *minute.makeRecord(Date{1});
    EXPECT_EQ(r.down, 1e15);
    EXPECT_EQ(r.diskWrite, 1e15);
    EXPECT_EQ(r.battery, 2);
    QByteArray line = *encodeHistoryLine(r);
    line.chop(1);
    EXPECT_EQ(decodeHistoryLine(line), r);
    expectAgreement(line);
}
