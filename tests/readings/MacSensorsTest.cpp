#include "readings/MacSensors.h"
#include "FakeSmcTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

class MacSensorsFake : public FakeSmcTest {};

using Keys = std::vector<QString>;

}  // namespace

TEST_F(MacSensorsFake, DecodesByTypeAndExactLength)
{
    struct Case {
        const char* type;
        std::vector<uint8_t> bytes;
        std::optional<double> asDouble;
        std::optional<double> asInteger;
    };
    const std::vector<Case> cases{
        {"sp78", {0x2A, 0x80}, 42.5, std::nullopt},
        {"sp78", {0xFF, 0x00}, -1.0, std::nullopt},
        {"sp78", {0x2A, 0x80, 0x00, 0x00}, std::nullopt, std::nullopt},
        {"fpe2", {0x1F, 0x40}, 2000.0, std::nullopt},
        {"fpe2", {0x1F}, std::nullopt, std::nullopt},
        {"flt ", {0x00, 0x00, 0x40, 0x42}, 48.0, std::nullopt},
        {"flt ", {0x00, 0x00}, std::nullopt, std::nullopt},
        {"ui8 ", {0x07}, std::nullopt, 7.0},
        {"ui8 ", {0x07, 0x09}, std::nullopt, 7.0},
        {"ui8 ", {}, std::nullopt, std::nullopt},
        {"ui16", {0x01, 0x02}, std::nullopt, 258.0},
        {"ui16", {0x01, 0x02, 0x03}, std::nullopt, std::nullopt},
        {"ui32", {0x00, 0x00, 0x00, 0x02}, std::nullopt, std::nullopt},
        {"flt", {0x00, 0x00, 0x40, 0x42}, std::nullopt, std::nullopt},
    };
    MacSensors sensors;
    for (const auto& c : cases) {
        fake->set("KEY0", c.type, c.bytes);
        EXPECT_EQ(sensors.readDouble(QStringLiteral("KEY0")), c.asDouble) << c.type << " " << c.bytes.size();
        EXPECT_EQ(sensors.readInteger(QStringLiteral("KEY0")), c.asInteger) << c.type << " " << c.bytes.size();
    }
    EXPECT_EQ(sensors.readDouble(QStringLiteral("NONE")), std::nullopt);
    EXPECT_EQ(sensors.readKey(QStringLiteral("NONE")), std::nullopt);
}

TEST_F(MacSensorsFake, ReadKeyKeepsTrailingBlanksOfTheType)
{
    fake->set("FNum", "ui8 ", {3});
    MacSensors sensors;
    auto v = sensors.readKey(QStringLiteral("FNum"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, QStringLiteral("ui8 "));
    EXPECT_EQ(v->bytes, QByteArray("\x03", 1));
}

TEST_F(MacSensorsFake, DiscoveryKeepsPlausibleKeysOfTheGroupPrefixes)
{
    fake->setFloat("Tp01", 48);
    fake->setFloat("Tp05", 52);
    fake->setFloat("Te05", 200);
    fake->setFloat("Te06", 5);
    fake->setFloat("Tg0f", 130);
    fake->setFloat("Tg10", 130.01f);
    fake->setFloat("Tg11", 4.99f);
    fake->set("TH0a", "sp78", {0x2A, 0x80});
    fake->setFloat("TB0T", 30);
    fake->setFloat("tp01", 40);   // prefixes are case-sensitive
    fake->setFloat("TC0P", 40);   // no group of its own
    fake->set("TB1T", "ui8 ", {30});  // not a temperature type
    fake->keys.push_back({0, smc::packKey("flt "), {0x00, 0x00, 0x40, 0x42}, false});  // empty name
    MacSensors sensors;
    ASSERT_TRUE(sensors.isAvailable());
    const std::map<QString, Keys> expected{
        {"cpu", {"Tp01", "Tp05", "Te06"}},
        {"gpu", {"Tg0f"}},
        {"ssd", {"TH0a"}},
        {"battery", {"TB0T"}},
    };
    EXPECT_EQ(sensors.groups(), expected);
}

TEST_F(MacSensorsFake, ReadAveragesEachGroup)
{
    fake->setFloat("Tp01", 48);
    fake->setFloat("Tp05", 52);
    fake->setFloat("Te05", 200);
    fake->set("TH0a", "sp78", {0x2A, 0x80});
    MacSensors sensors;
    auto r = sensors.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cpu, (TemperatureGroup{50.0, 52.0}));
    EXPECT_EQ(r->ssd, (TemperatureGroup{42.5, 42.5}));
    EXPECT_EQ(r->gpu, std::nullopt);
    EXPECT_EQ(r->battery, std::nullopt);
    EXPECT_TRUE(r->fans.empty());
}

TEST_F(MacSensorsFake, GroupDropsOutWhileItsKeysReadImplausiblyAndComesBack)
{
    fake->setFloat("Tg00", 60);
    fake->setFloat("Tg01", 62);
    fake->setFloat("Tp00", 50);
    MacSensors sensors;
    fake->setFloat("Tg00", 0);
    fake->setFloat("Tg01", 0);
    fake->setFloat("Tp00", 131);
    auto r = sensors.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gpu, std::nullopt);
    EXPECT_EQ(r->cpu, std::nullopt);
    EXPECT_EQ(sensors.groups().at("gpu"), (Keys{"Tg00", "Tg01"}));

    fake->setFloat("Tg01", 64);
    fake->failRead("Tg00");
    EXPECT_EQ(sensors.read()->gpu, (TemperatureGroup{64, 64}));
}

TEST_F(MacSensorsFake, KeyDroppedAtDiscoveryStaysDropped)
{
    fake->setFloat("Tg00", 0);
    MacSensors sensors;
    fake->setFloat("Tg00", 60);
    EXPECT_EQ(sensors.read()->gpu, std::nullopt);
    EXPECT_TRUE(sensors.groups().empty());
}

TEST_F(MacSensorsFake, FanCountRules)
{
    struct Case {
        const char* type;
        std::vector<uint8_t> bytes;
        int64_t count;
    };
    auto flt = [](float f) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &f, 4);
        return b;
    };
    const std::vector<Case> cases{
        {"ui8 ", {2}, 2},
        {"flt ", flt(2.5f), 0},
        {"ui8 ", {20}, 0},
        {"ui8 ", {16}, 16},
        {"ui8 ", {0}, 0},
        {"flt ", flt(3.0f), 3},
        {"flt ", flt(-1.0f), 0},
        {"flt ", flt(std::numeric_limits<float>::quiet_NaN()), 0},
        {"fpe2", {0x00, 0x04}, 1},
        {"ui16", {0x00, 0x04}, 4},
        {"ui32", {0, 0, 0, 4}, 0},
    };
    for (const auto& c : cases) {
        fake->set("FNum", c.type, c.bytes);
        MacSensors sensors;
        EXPECT_EQ(sensors.fanCount(), c.count) << c.type;
    }
    fake->remove("FNum");
    MacSensors sensors;
    EXPECT_EQ(sensors.fanCount(), 0);
}

TEST_F(MacSensorsFake, FansKeepTheirOwnIndices)
{
    fake->set("FNum", "ui8 ", {4});
    fake->set("F0Ac", "fpe2", {0x1F, 0x40});
    fake->set("F0Mn", "fpe2", {0x1C, 0x20});
    fake->set("F0Mx", "fpe2", {0x5D, 0xC0});
    fake->set("F1Mn", "fpe2", {0x1C, 0x20});  // no current speed
    fake->setFloat("F2Ac", 1500);               // no minimum or maximum
    fake->setFloat("F3Ac", -1);
    MacSensors sensors;
    auto r = sensors.read();
    ASSERT_TRUE(r);
    const std::vector<FanReading> expected{{0, 2000, 1800, 6000}, {2, 1500, 0, 0}};
    EXPECT_EQ(r->fans, expected);

    fake->setFloat("F2Ac", std::numeric_limits<float>::infinity());
    fake->setFloat("F3Ac", 0);
    EXPECT_EQ(sensors.read()->fans, (std::vector<FanReading>{{0, 2000, 1800, 6000}, {3, 0, 0, 0}}));
}

TEST_F(MacSensorsFake, KeyWalkSkipsIndicesThatFail)
{
    fake->setFloat("Tp00", 40);
    fake->setFloat("Tp01", 44);
    fake->set("#KEY", "ui32", {0, 0, 0, 9});  // more keys claimed than the table holds
    MacSensors sensors;
    EXPECT_EQ(sensors.groups().at("cpu"), (Keys{"Tp00", "Tp01"}));
}

TEST_F(MacSensorsFake, NoControllerGivesNoReadingAndNoRetry)
{
    int opens = 0;
    smc::setOpener([&opens] {
        ++opens;
        return std::unique_ptr<smc::Backend>();
    });
    MacSensors sensors;
    EXPECT_FALSE(sensors.isAvailable());
    EXPECT_EQ(sensors.read(), std::nullopt);
    EXPECT_EQ(sensors.read(), std::nullopt);
    EXPECT_EQ(opens, 1);
}

TEST_F(MacSensorsFake, DestroyingTheReaderClosesTheConnection)
{
    fake->setFloat("Tp00", 40);
    {
        MacSensors sensors;
        EXPECT_EQ(smcKeyCount(), 1u);
    }
    EXPECT_EQ(smcKeyCount(), 0u);
}
