#include "readings/smc/Smc.h"
#include "FakeSmcTest.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class SmcLayer : public FakeSmcTest {};

std::string text(const std::array<char, 5>& a) { return std::string(a.data(), 5); }

}  // namespace

TEST_F(SmcLayer, OpenTwiceOpensOnceAndCloseTwiceIsHarmless)
{
    EXPECT_EQ(smcOpen(), 0);
    EXPECT_EQ(smcOpen(), 0);
    EXPECT_EQ(fake->opens, 1);
    smcClose();
    smcClose();
    EXPECT_EQ(smcOpen(), 0);
    EXPECT_EQ(fake->opens, 2);
}

TEST_F(SmcLayer, CallsFailWhileClosed)
{
    fake->set("TC0P", "sp78", {0x2A, 0x80});
    std::array<char, 5> type{}, key{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    EXPECT_EQ(smcReadKey("TC0P", type, data, length), -1);
    EXPECT_EQ(smcKeyCount(), 0u);
    EXPECT_EQ(smcKeyAtIndex(0, key), -1);
    EXPECT_EQ(fake->opens, 0);
}

TEST_F(SmcLayer, NoControllerFailsOpenAndEveryLaterCall)
{
    smc::setOpener([] { return std::unique_ptr<smc::Backend>(); });
    EXPECT_EQ(smcOpen(), -1);
    std::array<char, 5> type{}, key{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    EXPECT_EQ(smcReadKey("#KEY", type, data, length), -1);
    EXPECT_EQ(smcKeyCount(), 0u);
    EXPECT_EQ(smcKeyAtIndex(0, key), -1);
}

TEST_F(SmcLayer, ReadsTypeAndValue)
{
    fake->set("TH0a", "sp78", {0x2A, 0x80});
    ASSERT_EQ(smcOpen(), 0);
    std::array<char, 5> type{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    ASSERT_EQ(smcReadKey("TH0a", type, data, length), 0);
    EXPECT_EQ(text(type), std::string("sp78\0", 5));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(data[0], 0x2A);
    EXPECT_EQ(data[1], 0x80);
}

TEST_F(SmcLayer, UnknownKeyWritesNothing)
{
    ASSERT_EQ(smcOpen(), 0);
    std::array<char, 5> type{'x', 'x', 'x', 'x', 'x'};
    std::array<uint8_t, 32> data{};
    data.fill(0xEE);
    uint32_t length = 77;
    EXPECT_EQ(smcReadKey("TZZZ", type, data, length), -1);
    EXPECT_EQ(text(type), "xxxxx");
    EXPECT_EQ(data[0], 0xEE);
    EXPECT_EQ(length, 77u);
}

TEST_F(SmcLayer, RefusedValueReadLeavesTheTypeWritten)
{
    fake->set("F0Ac", "fpe2", {0x1F, 0x40});
    fake->failRead("F0Ac");
    ASSERT_EQ(smcOpen(), 0);
    std::array<char, 5> type{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 77;
    EXPECT_EQ(smcReadKey("F0Ac", type, data, length), -1);
    EXPECT_EQ(text(type), std::string("fpe2\0", 5));
    EXPECT_EQ(length, 77u);
}

TEST_F(SmcLayer, LongValueIsCutTo32Bytes)
{
    std::vector<uint8_t> value(40);
    for (size_t i = 0; i < value.size(); ++i) value[i] = uint8_t(i + 1);
    fake->set("LONG", "ch8*", value);
    ASSERT_EQ(smcOpen(), 0);
    std::array<char, 5> type{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    ASSERT_EQ(smcReadKey("LONG", type, data, length), 0);
    EXPECT_EQ(length, 32u);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>(value.begin(), value.begin() + 32));
}

TEST_F(SmcLayer, KeyCountIsBigEndianAndNeedsFourBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t count;
    };
    for (const auto& c : std::vector<Case>{{{0x00, 0x00, 0x04, 0xD2}, 1234},
                                           {{0x00, 0x00}, 0},
                                           {{0x01, 0x00, 0x00, 0x00, 0x09}, 0x01000000}}) {
        fake->set("#KEY", "ui32", c.bytes);
        ASSERT_EQ(smcOpen(), 0);
        EXPECT_EQ(smcKeyCount(), c.count) << c.bytes.size() << " bytes";
        smcClose();
    }
}

TEST_F(SmcLayer, KeyAtIndexUnpacksMostSignificantFirst)
{
    fake->set("TC0P", "sp78", {0x2A, 0x80});
    fake->keys.push_back({0x464E756D, smc::packKey("ui8 "), {2}, false});
    ASSERT_EQ(smcOpen(), 0);
    std::array<char, 5> key{};
    ASSERT_EQ(smcKeyAtIndex(1, key), 0);
    EXPECT_EQ(text(key), std::string("FNum\0", 5));
    EXPECT_EQ(smcKeyAtIndex(2, key), -1);
}

TEST_F(SmcLayer, KeyNamesAreCutOrPaddedToFourBytes)
{
    EXPECT_EQ(smc::packKey("#KEY"), 0x234B4559u);
    EXPECT_EQ(smc::packKey("FNumber"), smc::packKey("FNum"));
    EXPECT_EQ(smc::packKey("FN"), 0x464E0000u);
    EXPECT_EQ(smc::packKey(""), 0u);

    // A three-byte name on the heap: reading a fourth byte would be caught by the sanitizer build.
    fake->set("FNum", "ui8 ", {2});
    ASSERT_EQ(smcOpen(), 0);
    auto shortName = std::make_unique<char[]>(3);
    std::copy_n("FNu", 3, shortName.get());
    std::array<char, 5> type{};
    std::array<uint8_t, 32> data{};
    uint32_t length = 0;
    EXPECT_EQ(smcReadKey(std::string_view(shortName.get(), 3), type, data, length), -1);
    EXPECT_EQ(smcReadKey("FNum-extra", type, data, length), 0);
}
