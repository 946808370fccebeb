#include "ui/cards/DiskCardModel.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace ui::cards;

namespace {

DiskHealth healthy()
{
    DiskHealth h;
    h.percentageUsed = 3;
    h.availableSpare = 100;
    h.availableSpareThreshold = 10;
    h.bytesWritten = 12.5e12;
    h.bytesRead = 30e12;
    h.powerOnHours = 1234;
    h.powerCycles = 567;
    h.unsafeShutdowns = 8;
    return h;
}

const RowModel* row(const std::vector<RowModel>& rows, const QString& label)
{
    for (const RowModel& r : rows)
        if (r.label == label) return &r;
    return nullptr;
}

TEST(DiskCardModel, WithoutThroughputShowsTheFootnoteAndNoTotals)
{
    MacDiskInfo info;
    info.model = QStringLiteral("Samsung SSD 980 PRO 1TB");
    info.fileSystem = QStringLiteral("ext4");
    StorageReading storage{1000, 400, std::nullopt};
    DiskCardModel m = diskCardModel(std::nullopt, storage, info, healthy());
    EXPECT_FALSE(m.hasThroughput);
    EXPECT_EQ(m.footnote, QStringLiteral("暂时读不到硬盘读写速度。"));
    EXPECT_TRUE(m.showStorage);
    EXPECT_EQ(row(m.rows, QStringLiteral("开机以来读 / 写")), nullptr);
    ASSERT_EQ(m.rows.size(), 3u);
    EXPECT_EQ(m.rows[0], (RowModel{QStringLiteral("型号"), *info.model, std::nullopt}));
    EXPECT_EQ(m.rows[1].label, QStringLiteral("文件系统"));
    EXPECT_TRUE(m.health.present);
}

TEST(DiskCardModel, ThroughputAndTotals)
{
    DiskIOReading io{3e6, 5e5, 0, 1'500'000'000};
    DiskCardModel m = diskCardModel(io, std::nullopt, MacDiskInfo{}, std::nullopt);
    EXPECT_TRUE(m.hasThroughput);
    EXPECT_TRUE(m.footnote.isEmpty());
    EXPECT_DOUBLE_EQ(m.readRate, 3e6);
    EXPECT_FALSE(m.showStorage);
    // No internal SSD: no model row; the encryption row always stands.
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0], (RowModel{QStringLiteral("数据卷加密"), QStringLiteral("无法确认"), std::nullopt}));
    EXPECT_EQ(m.rows[1].value, QStringLiteral("0 KB / 1.5 GB"));
}

TEST(DiskCardModel, EncryptionTexts)
{
    const std::pair<std::optional<bool>, const char*> cases[] = {
        {true, "已加密"}, {false, "未加密"}, {std::nullopt, "无法确认"}};
    for (const auto& [encrypted, text] : cases) {
        MacDiskInfo info;
        info.isEncrypted = encrypted;
        EXPECT_EQ(row(diskCardModel(std::nullopt, std::nullopt, info, std::nullopt).rows, QStringLiteral("数据卷加密"))->value,
                  QString::fromUtf8(text));
    }
}

TEST(DiskCardModel, TotalsBeyondTheSignedRangeAreHeld)
{
    DiskIOReading io{0, 0, UINT64_MAX, 999};
    EXPECT_EQ(diskCardModel(io, std::nullopt, MacDiskInfo{}, std::nullopt).rows.back().value,
              QStringLiteral("9223.37 PB / 999 字节"));
}

// Totals the sampler found broken: the rates stand, the pair of totals is left out.
TEST(DiskCardModel, AbsentTotalsHaveNoRow)
{
    for (const DiskIOReading& io : {DiskIOReading{1e6, 2e6, std::nullopt, 999}, DiskIOReading{1e6, 2e6, 999, std::nullopt}}) {
        DiskCardModel m = diskCardModel(io, std::nullopt, MacDiskInfo{}, std::nullopt);
        EXPECT_TRUE(m.hasThroughput);
        EXPECT_EQ(row(m.rows, QStringLiteral("开机以来读 / 写")), nullptr);
    }
}

struct LifeCase {
    int64_t percentageUsed;
    int64_t life;
    Tone tone;
};

TEST(DiskHealthModel, LifeBarAndColour)
{
    const LifeCase cases[] = {{50, 50, Tone::green}, {51, 49, Tone::yellow}, {80, 20, Tone::yellow},
                              {81, 19, Tone::red}, {120, 0, Tone::red}, {0, 100, Tone::green}};
    for (const LifeCase& c : cases) {
        DiskHealth h = healthy();
        h.percentageUsed = c.percentageUsed;
        DiskHealthModel m = diskHealthModel(h);
        SCOPED_TRACE(c.percentageUsed);
        EXPECT_DOUBLE_EQ(m.lifeFraction, double(c.life) / 100);
        EXPECT_EQ(m.lifeTone, c.tone);
        EXPECT_EQ(m.rows[0], (RowModel{QStringLiteral("剩余寿命"), QString::number(c.life) + u'%', c.tone}));
    }
}

TEST(DiskHealthModel, Badge)
{
    DiskHealth h = healthy();
    EXPECT_EQ(diskHealthModel(h).badge, QStringLiteral("正常"));
    EXPECT_EQ(diskHealthModel(h).badgeTone, Tone::green);
    // A spare at its threshold is a problem on its own.
    h.availableSpare = h.availableSpareThreshold;
    EXPECT_EQ(diskHealthModel(h).badge, QStringLiteral("有异常"));
    EXPECT_EQ(diskHealthModel(h).badgeTone, Tone::red);
    h.availableSpare = 100;
    h.hasCriticalWarning = true;
    EXPECT_EQ(diskHealthModel(h).badge, QStringLiteral("有异常"));
}

TEST(DiskHealthModel, RowsInOrderAndMediaErrorsOnlyWhenThere)
{
    DiskHealth h = healthy();
    DiskHealthModel m = diskHealthModel(h);
    std::vector<RowModel> expected = {
        {QStringLiteral("剩余寿命"), QStringLiteral("97%"), Tone::green},
        {QStringLiteral("累计写入"), QStringLiteral("12.5 TB"), std::nullopt},
        {QStringLiteral("累计读取"), QStringLiteral("30 TB"), std::nullopt},
        {QStringLiteral("通电时长"), QStringLiteral("1234 小时"), std::nullopt},
        {QStringLiteral("开机次数"), QStringLiteral("567 次"), std::nullopt},
        {QStringLiteral("异常断电"), QStringLiteral("8 次"), std::nullopt},
        {QStringLiteral("备用块"), QStringLiteral("100%"), std::nullopt},
    };
    EXPECT_EQ(m.rows, expected);
    EXPECT_EQ(m.badge, QStringLiteral("正常"));

    h.mediaErrors = 3;
    m = diskHealthModel(h);
    expected.push_back({QStringLiteral("介质错误"), QStringLiteral("3"), Tone::red});
    EXPECT_EQ(m.rows, expected);
    EXPECT_EQ(m.badge, QStringLiteral("有异常"));
}

TEST(DiskHealthModel, WithoutDataOnlyTheCaption)
{
    DiskHealthModel m = diskHealthModel(std::nullopt);
    EXPECT_FALSE(m.present);
    EXPECT_EQ(m.caption, QStringLiteral("读不到 SSD 健康数据（外接硬盘或不支持 NVMe SMART 的机型）。"));
    EXPECT_TRUE(m.rows.empty());
}

TEST(DiskHealthModel, ByteCountsOfTheDriveCounters)
{
    DiskHealth h = healthy();
    h.bytesWritten = 0;
    h.bytesRead = 1e30;  // beyond any signed count
    DiskHealthModel m = diskHealthModel(h);
    EXPECT_EQ(m.rows[1].value, QStringLiteral("0 KB"));
    EXPECT_EQ(wholeBytes(1e30), INT64_MAX);
    EXPECT_EQ(wholeBytes(std::nan("")), 0);
    EXPECT_EQ(wholeBytes(-5), 0);
    EXPECT_EQ(wholeBytes(1999.9), 1999);
}

}  // namespace
