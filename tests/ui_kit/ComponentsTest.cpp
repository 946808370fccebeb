#include "ui/Theme.h"
#include "ui/kit/CoreBars.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/MetricCard.h"
#include "ui/kit/Navigator.h"
#include "ui/kit/PrivacyPolicyLink.h"
#include "ui/kit/SegmentedBar.h"
#include "ui/kit/StorageBreakdown.h"
#include "ui/kit/TextLabel.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

bool near(QColor a, QColor b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

struct SegmentCase {
    const char* name;
    std::vector<double> fractions;
    double width;
    std::vector<std::pair<double, double>> expected;  // x, width of each drawn piece
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentLayout : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentLayout, PlacesPiecesFromTheLeft)
{
    const auto& c = GetParam();
    std::vector<SegmentedBar::Segment> segments;
    for (double f : c.fractions) segments.push_back({f, Qt::red});
    const auto pieces = SegmentedBar::layout(segments, c.width, 10);
    ASSERT_EQ(pieces.size(), c.expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_DOUBLE_EQ(pieces[i].rect.x(), c.expected[i].first) << i;
        EXPECT_DOUBLE_EQ(pieces[i].rect.width(), c.expected[i].second) << i;
        EXPECT_DOUBLE_EQ(pieces[i].rect.height(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmentLayout,
    ::testing::Values(SegmentCase{"tinyStillTwoWide", {0.001}, 200, {{0, 2}}},
                      SegmentCase{"zeroTakesNoPlace", {0.25, 0, 0.25}, 200, {{0, 48}, {50, 48}}},
                      SegmentCase{"negativeAndNaNTakeNoPlace", {-0.5, std::nan(""), 0.5}, 200, {{0, 98}}},
                      SegmentCase{"overflowRunsPastTheEnd", {0.75, 0.75}, 200, {{0, 148}, {150, 148}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoreBars, LoadColours)
{
    EXPECT_EQ(CoreBars::loadColor(0.49), color(Palette::green));
    EXPECT_EQ(CoreBars::loadColor(0.5), color(Palette::yellow));
    EXPECT_EQ(CoreBars::loadColor(0.79), color(Palette::yellow));
    EXPECT_EQ(CoreBars::loadColor(0.8), colors::systemRed);
}

TEST(CoreBars, BarGeometry)
{
    const QRectF area(0, 0, 20, 30);
    EXPECT_TRUE(CoreBars::barRect(0, area).isEmpty());
    EXPECT_TRUE(CoreBars::barRect(std::nan(""), area).isEmpty());
    // A full (or over-full) load reaches the top of the area; the bar keeps off the sides and bottom.
    EXPECT_EQ(CoreBars::barRect(1.3, area), QRectF(1, 0, 18, 29));
    EXPECT_EQ(CoreBars::barRect(0.5, area), QRectF(1, 14, 18, 15));
    // The smallest load is still one point high.
    EXPECT_DOUBLE_EQ(CoreBars::barRect(0.001, area).height(), 1);
}

TEST(CoreBars, ColumnsFollowTheValues)
{
    CoreBars bars({0.1, 0.9});
    bars.resize(200, bars.sizeHint().height());
    bars.setValues({0.2, 0.3, 0.4});
    auto columns = bars.findChildren<QWidget*>();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[2]->accessibleName(), QStringLiteral("核心 3"));
    EXPECT_EQ(columns[2]->accessibleDescription(), QStringLiteral("40%"));
    bars.setValues({0.5});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bars.findChildren<QWidget*>().size(), 1);
}

struct StorageCase {
    const char* name;
    int64_t total, available;
    std::optional<int64_t> purgeable;
    const char16_t* word;
    const char16_t* used;
    bool showsPurgeable;
    const char16_t* purgeableText;
    const char16_t* freeText;
    double usedFraction, purgeableFraction;
};

void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class Storage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(Storage, Breakdown)
{
    const auto& c = GetParam();
    const auto m = storageBreakdownModel(StorageReading{c.total, c.available, c.purgeable});
    EXPECT_EQ(m.availableWord, QString::fromUtf16(c.word));
    EXPECT_EQ(m.usedText, QString::fromUtf16(c.used));
    EXPECT_EQ(m.showsPurgeable, c.showsPurgeable);
    if (c.showsPurgeable) {
        EXPECT_EQ(m.purgeableText, QString::fromUtf16(c.purgeableText));
        EXPECT_EQ(m.freeText, QString::fromUtf16(c.freeText));
    }
    EXPECT_DOUBLE_EQ(m.usedFraction, c.usedFraction);
    EXPECT_DOUBLE_EQ(m.purgeableFraction, c.purgeableFraction);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Storage,
    ::testing::Values(
        StorageCase{"purgeableAbsent", 500'000'000'000, 200'000'000'000, std::nullopt, u"可用", u"300 GB（60%）", false, u"", u"", 0.6, 0},
        StorageCase{"purgeableZero", 500'000'000'000, 200'000'000'000, 0, u"可用", u"300 GB（60%）", true, u"0 KB", u"200 GB", 0.6, 0},
        StorageCase{"purgeablePresent", 500'000'000'000, 200'000'000'000, 50'000'000'000, u"可用（含可清除）", u"300 GB（60%）", true,
                    u"50 GB", u"150 GB", 0.6, 0.1},
        StorageCase{"availableAboveTotal", 100'000, 150'000, std::nullopt, u"可用", u"0 KB（0%）", false, u"", u"", 0, 0},
        StorageCase{"totalZero", 0, 0, std::nullopt, u"可用", u"0 KB（0%）", false, u"", u"", 0, 0},
        StorageCase{"purgeableAboveAvailable", 1'000'000, 100'000, 300'000, u"可用（含可清除）", u"900 KB（90%）", true, u"300 KB",
                    u"0 KB", 0.9, 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Storage, TotalsOfAnEmptyVolumeReadZero)
{
    const auto m = storageBreakdownModel(StorageReading{0, 0, std::nullopt});
    EXPECT_EQ(m.totalText, QStringLiteral("共 0 KB"));
    EXPECT_EQ(m.availableText, QStringLiteral("0 KB"));
}

struct RecordingNavigator : Navigator {
    std::vector<QUrl> opened;
    void openUrl(const QUrl& url) override { opened.push_back(url); }
};

TEST(PrivacyPolicy, EnglishOfAnyRegionGetsTheEnglishPage)
{
    const QString origin = QStringLiteral("https://example.org");
    EXPECT_EQ(privacyPolicyUrl(origin, QLocale(QStringLiteral("en_US"))), origin + "/en/apps/kestrova/privacy/");
    EXPECT_EQ(privacyPolicyUrl(origin, QLocale(QStringLiteral("en_GB"))), origin + "/en/apps/kestrova/privacy/");
    EXPECT_EQ(privacyPolicyUrl(origin, QLocale(QStringLiteral("zh_CN"))), origin + "/apps/kestrova/privacy/");
    EXPECT_EQ(privacyPolicyUrl(origin, QLocale::c()), origin + "/apps/kestrova/privacy/");
}

TEST(PrivacyPolicy, ClickOpensThePageThroughTheNavigator)
{
    RecordingNavigator navigator;
    PrivacyPolicyLink link(navigator, QStringLiteral("https://example.org"), QLocale(QStringLiteral("en_US")));
    link.resize(link.sizeHint());
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, link.height() / 2));
    ASSERT_EQ(navigator.opened.size(), 1u);
    EXPECT_EQ(navigator.opened[0], QUrl(QStringLiteral("https://example.org/en/apps/kestrova/privacy/")));
}

TEST(Pixels, MetricCardBackground)
{
    MetricCard card(QStringLiteral("CPU"), QStringLiteral("cpu"), color(Palette::green));
    card.resize(300, 200);
    const QImage image = card.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(150, 150), QColor(28, 28, 28))) << image.pixelColor(150, 150).name().toStdString();
    // Outside the rounded corner the window shows through.
    EXPECT_EQ(image.pixelColor(0, 0).alpha() == 255 && near(image.pixelColor(0, 0), QColor(28, 28, 28)), false);
}

TEST(Pixels, SegmentedBarSegment)
{
    SegmentedBar bar({{0.5, color(Palette::yellow)}});
    bar.resize(200, 10);
    const QImage image = bar.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(50, 5), color(Palette::yellow)));
    EXPECT_FALSE(near(image.pixelColor(150, 5), color(Palette::yellow), 20));
}

TEST(InfoRow, WithoutDotTheLabelStartsAtTheEdge)
{
    InfoRow plain(QStringLiteral("已用"), QStringLiteral("1 GB"));
    InfoRow dotted(QStringLiteral("已用"), QStringLiteral("1 GB"), QColor(Qt::yellow));
    for (InfoRow* row : {&plain, &dotted}) {
        row->resize(240, row->sizeHint().height());
        row->show();
    }
    auto labelX = [](InfoRow& row) {
        for (auto* l : row.findChildren<TextLabel*>())
            if (l->text() == QStringLiteral("已用")) return l->x();
        return -1;
    };
    EXPECT_EQ(labelX(plain), 0);
    EXPECT_GT(labelX(dotted), InfoRow::dotSize);
}

// A value as long as whatever a device says ends in an ellipsis inside its row instead of widening
// the row past its card.
TEST(InfoRow, ALongValueNeverWidensItsRow)
{
    const QString name = QString(128, QLatin1Char('W'));
    InfoRow row(QStringLiteral("管理机构"), name, QColor(Qt::yellow));
    EXPECT_LT(row.minimumSizeHint().width(), 240);
    row.resize(240, row.sizeHint().height());
    row.show();
    QApplication::processEvents();
    EXPECT_EQ(row.value(), name);
    for (auto* label : row.findChildren<TextLabel*>())
        EXPECT_LE(label->geometry().right(), row.width()) << label->text().left(8).toStdString();
}

TEST(TextLabel, ShowsMarkupAsText)
{
    TextLabel label(QStringLiteral("<b>x</b>"), TextStyle::body);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

}  // namespace
