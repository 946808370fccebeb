#include "monitor/HistoryRecord.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Both readers must agree on every line: the quick one may only give up, never differ.
void expectAgreement(const QByteArray& line)
{
    EXPECT_EQ(decodeHistoryLine(line), decodeHistoryJson(line)) << line.constData();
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
