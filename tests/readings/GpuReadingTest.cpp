#include "readings/GPUReading.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One card's files; nullptr leaves a file out, "<folder>" puts a folder in its place.
struct Card {
    const char* name;
    const char* busy;
    const char* vram = nullptr;
    const char* status = nullptr;
    const char* vramTotal = nullptr;
};

void put(const QString& path, const char* text)
{
    if (!text) return;
    if (QByteArray(text) == "<folder>") {
        ASSERT_TRUE(QDir().mkpath(path));
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(text) + "\n");
}

std::string makeCards(const QString& name, const std::vector<Card>& cards)
{
    const QString root = testenv::scratchDir() + "/" + name;
    for (const auto& c : cards) {
        const QString device = root + "/sys/class/drm/" + c.name + "/device";
        QDir().mkpath(device + "/power");
        put(device + "/gpu_busy_percent", c.busy);
        put(device + "/mem_info_vram_used", c.vram);
        put(device + "/power/runtime_status", c.status);
        put(device + "/mem_info_vram_total", c.vramTotal);
    }
    return root.toStdString();
}

GPUReading load(double utilization, std::optional<uint64_t> memory = std::nullopt)
{
    return GPUReading{utilization, std::nullopt, std::nullopt, memory};
}

TEST(GPUReading, ChoosesTheBusiestCard)
{
    struct Row {
        const char* what;
        std::vector<Card> cards;
        std::optional<GPUReading> expected;
    } rows[] = {
        {"second busier", {{"card0", "30", "100"}, {"card1", "70", "200"}}, load(0.7, 200)},
        {"tie keeps the first", {{"card0", "40", "100"}, {"card1", "40", "200"}}, load(0.4, 100)},
        {"cards in number order", {{"card10", "50", "10"}, {"card2", "50", "2"}}, load(0.5, 2)},
        {"above 100", {{"card0", "104"}}, load(1.0)},
        {"below 0", {{"card0", "-3", "5"}}, load(0.0, 5)},
        {"suspended card not read", {{"card0", "30", "100", "active"}, {"card1", "90", "200", "suspended"}},
         load(0.3, 100)},
        {"suspended card alone is idle", {{"card0", "90", "200", "suspended"}}, load(0.0)},
        {"driver without a load", {{"card0", nullptr, "500"}}, std::nullopt},
        {"unreadable load", {{"card0", "<folder>", "500"}, {"card1", "20"}}, load(0.2)},
    };
    int i = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        platform::SysFs fs(makeCards(QString("gpu-%1").arg(i++), r.cards));
        EXPECT_EQ(GPUReading::read(fs), r.expected);
    }
}

// Memory in use beyond the card's own (or beyond any card, when the driver gives no size) is a broken
// or saturated counter: absent, while the load stands.
TEST(GPUReading, MemoryInUseBeyondTheCardIsAbsent)
{
    const std::optional<uint64_t> absent;
    struct Row {
        const char* what;
        const char* used;
        const char* total;
        std::optional<uint64_t> expected;
    } rows[] = {
        {"within the card", "268435456", "8589934592", 268'435'456},
        {"all of it", "8589934592", "8589934592", 8'589'934'592},
        {"a byte more", "8589934593", "8589934592", absent},
        {"saturated", "9223372036854775807", "8589934592", absent},
        {"the largest count", "18446744073709551615", "8589934592", absent},
        {"no size: an honest count", "268435456", nullptr, 268'435'456},
        {"no size: saturated", "9223372036854775807", nullptr, absent},
        {"a size no card has", "4611686018427387904", "9223372036854775807", absent},
        {"unreadable size, honest count", "268435456", "<folder>", 268'435'456},
    };
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        platform::SysFs fs(makeCards(QString("gpu-vram-%1").arg(i++), {{"card0", "40", r.used, nullptr, r.total}}));
        EXPECT_EQ(GPUReading::read(fs), load(0.4, r.expected));
    }
}

TEST(GPUReading, LaptopWithIntelAndAmdCards)
{
    platform::SysFs fs((testenv::fixtures() + "/netgpu/gpu").toStdString());
    EXPECT_EQ(GPUReading::read(fs), load(0.17, 268'435'456));
    // The Intel card has no model in udev's database, so the name comes from the AMD card.
    EXPECT_EQ(GPUInfo::read(fs), (GPUInfo{QString("Navi 14 [Radeon RX 5500/5500M / Pro 5500M]"), std::nullopt}));
}

TEST(GPUReading, NoCardsNoReading)
{
    platform::SysFs fs(makeCards("gpu-none", {}));
    EXPECT_EQ(GPUReading::read(fs), std::nullopt);
    EXPECT_EQ(GPUInfo::read(fs), GPUInfo{});
}

}  // namespace
