/*
 * Tests the health views' pure models and painters: row badges, the summary line, step rows, the
 * score ring, the share card and the check banner. Models are checked by value. Painted output is
 * checked by sampling pixels: onRing turns a clockwise angle from the top into a point on the
 * ring's stroke, and near compares colours channel by channel within a tolerance. sixItems builds
 * a full report through HealthReport::build so the share card is sized for six items. Two tests
 * change global state, the application palette and accessibility text size, and restore it before
 * ending.
 */
#include "ui/health/HealthCheckBanner.h"
#include "ui/health/HealthItemRow.h"
#include "ui/health/HealthReportShareCard.h"
#include "ui/health/HealthScoreRing.h"
#include "ui/health/HealthViewModels.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = HealthItem::Kind;

QString u8(const char* s) { return QString::fromUtf8(s); }

HealthItem item(Kind kind, std::optional<int> score, const char* advice = nullptr)
{
    HealthItem i;
    i.kind = kind;
    i.title = HealthItem::rawValue(kind);
    i.symbol = QStringLiteral("cpu");
    i.value = QStringLiteral("value");
    i.score = score;
    if (advice) i.advice = u8(advice);
    return i;
}

// Supplies enough readings for build to yield six items. ShareCardSizeAndScale asserts this count
// before relying on it.
HealthReport sixItems()
{
    HealthInput in;
    in.deviceName = u8("ThinkPad X1 Carbon · Intel Core i7-1165G7");
    in.systemVersion = u8("Debian GNU/Linux 12 (bookworm)");
    in.batteryHealthPercent = 82;
    in.batteryCycleCount = 312;
    in.batteryLevel = 0.5;
    in.storage = StorageReading{512'000'000'000, 60'000'000'000, std::nullopt};
    in.diskLifeRemaining = 96;
    in.cpuTemperature = 71;
    in.memoryPressureLevel = 1;
    in.cpuAverage = 0.23;
    return HealthReport::build(in, Date::fromUnix(1'781'000'000));
}

// Alpha is ignored, and the default tolerance of 12 per channel absorbs antialiasing.
bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Paints on black so anything drawn shows as brightness. The fraction comes from
// healthRingFraction, which clamps into 0 to 1, while the score itself is passed unclamped.
QImage ringImage(int score)
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    ui::paintHealthScoreRing(p, QRectF(0, 0, 120, 120), score, ui::healthRingFraction(score));
    return image;
}

// A point on the ring's stroke at a clockwise angle from the top.
QColor onRing(const QImage& image, double degrees)
{
    // The stroke is taken as 8% of the 120-pixel side. The radius to the stroke's centre line is
    // half of what remains: (120 − 9.6) / 2 = 55.2.
    const double w = 0.08 * 120;
    const double r = (120 - w) / 2;
    const double a = degrees * M_PI / 180;
    // x grows with sin and y shrinks with cos, so 0° points straight up and angles run clockwise.
    // For example, 90° gives (115, 60).
    return image.pixelColor(int(std::lround(60 + r * std::sin(a))), int(std::lround(60 - r * std::cos(a))));
}

}  // namespace

// Scores of 59, 84 and 85 pin the band edges: 59 is red, 84 is yellow and 85 is green. No score
// gives grey with empty score text.
TEST(HealthViews, RowBadges)
{
    const struct {
        std::optional<int> score;
        const char* score_text;
        const char* word;
        QColor tint;
    } cases[] = {
        {std::nullopt, "", "无数据", QColor(142, 142, 147)},
        {59, "59", "需处理", ui::colors::systemRed},
        {84, "84", "注意", ui::color(Palette::yellow)},
        {85, "85", "良好", ui::color(Palette::green)},
    };
    for (const auto& c : cases) {
        const ui::HealthItemRowModel m = ui::healthItemRowModel(item(Kind::cpu, c.score));
        EXPECT_EQ(m.scoreText, QString::fromLatin1(c.score_text));
        EXPECT_EQ(m.badgeText, u8(c.word));
        EXPECT_EQ(m.tint, c.tint);
        // badgeColor is compared with tint only for scored rows. The unscored case leaves it
        // unchecked.
        if (c.score) {
            EXPECT_EQ(m.badgeColor, c.tint);
        }
    }
}

TEST(HealthViews, SummaryLine)
{
    HealthReport r;
    // Scores of 60 and 45 with advice make the line count two improvable items, and the item
    // scored 100 is not counted.
    r.items = {item(Kind::battery, 60, "a"), item(Kind::storage, 45, "b"), item(Kind::cpu, 100)};
    EXPECT_EQ(ui::healthSummaryLine(r), u8("有 2 项可以改善"));
    r.items = {item(Kind::battery, 100), item(Kind::cpu, 100)};
    EXPECT_EQ(ui::healthSummaryLine(r), u8("各项指标都很好，继续保持。"));
    r.items = {item(Kind::battery, std::nullopt, "这台 Mac 没有电池。"), item(Kind::cpu, std::nullopt)};
    EXPECT_EQ(ui::healthSummaryLine(r), u8("有读数的项目状态良好，缺少数据的项目未计分。"));
    EXPECT_EQ(r.verdict(), u8("建议处理"));
}

TEST(HealthViews, StepRows)
{
    using Icon = ui::HealthStepRowModel::Icon;
    // Index 2 marks steps 0 and 1 done, step 2 running and highlighted, and later steps ahead.
    // Each row's text prefixes the step name with 检查.
    const auto rows = ui::healthStepRows(ui::healthCheckSteps(), 2);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, u8("检查电池健康"));
    EXPECT_EQ(rows[1].icon, Icon::done);
    EXPECT_EQ(rows[2].icon, Icon::running);
    EXPECT_TRUE(rows[2].primary);
    EXPECT_EQ(rows[3].icon, Icon::ahead);
    EXPECT_FALSE(rows[3].primary);
    // Index 5, one past the last of the five steps, marks every row done.
    for (const auto& row : ui::healthStepRows(ui::healthCheckSteps(), 5)) EXPECT_EQ(row.icon, Icon::done);
}

TEST(HealthViews, RingProbes)
{
    const QColor green = ui::color(Palette::green);
    const QImage empty = ringImage(0);
    for (double a : {10.0, 90.0, 180.0, 270.0, 350.0})
        EXPECT_LT(qGray(onRing(empty, a).rgb()), 40) << a;  // the faint track only
    // Full and over-100 rings must match pixel for pixel along the stroke, because the fraction is
    // clamped to 1.
    const QImage full = ringImage(100);
    const QImage over = ringImage(120);
    for (double a : {15.0, 90.0, 180.0, 270.0, 355.0}) {
        EXPECT_GT(onRing(full, a).green(), 100) << a;
        EXPECT_EQ(onRing(full, a), onRing(over, a)) << a;
    }
    // The arc ends in the full colour just before closing.
    EXPECT_TRUE(near(onRing(full, 340), green, 30));
    EXPECT_EQ(ui::healthRingFraction(120), 1.0);
    EXPECT_EQ(ui::healthRingFraction(-5), 0.0);
    // The centre shows the unclamped score: "120" is drawn, not "100".
    int differing = 0;
    // The 70×40 centre region holds the score text. More than 20 differing pixels there shows the
    // two numbers were drawn differently.
    for (int y = 40; y < 80; ++y)
        for (int x = 25; x < 95; ++x) differing += over.pixel(x, y) != full.pixel(x, y);
    EXPECT_GT(differing, 20);
}

// At device pixel ratio 3, the image is 1170 pixels wide and three times the logical height.
// Removing one item shortens the logical card, so the height follows the item count.
TEST(HealthViews, ShareCardSizeAndScale)
{
    const HealthReport six = sixItems();
    ASSERT_EQ(six.items.size(), 6u);
    const QImage image = ui::renderHealthShareCard(six, 3);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1170);
    EXPECT_EQ(image.devicePixelRatio(), 3.0);
    EXPECT_EQ(image.height(), 3 * ui::healthShareCardSize(six).height());

    HealthReport five = six;
    five.items.erase(five.items.begin() + 2);
    EXPECT_LT(ui::healthShareCardSize(five).height(), ui::healthShareCardSize(six).height());
}

TEST(HealthViews, ShareCardStaysDarkUnderALightPalette)
{
    const QPalette before = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    QApplication::setPalette(light);
    const QImage image = ui::renderHealthShareCard(sixItems(), 3);
    // The palette is restored right after rendering, before any assertion could return early, so
    // the light palette cannot leak into later tests.
    QApplication::setPalette(before);
    ASSERT_FALSE(image.isNull());
    // The corners, including the bottom-left, must stay near-black and fully opaque.
    for (QPoint at : {QPoint(5, 5), QPoint(1160, 10), QPoint(5, image.height() - 5)}) {
        const QColor c = image.pixelColor(at);
        EXPECT_LE(c.red(), 20) << at.x() << "," << at.y();
        EXPECT_EQ(c.alpha(), 255);
    }
}

TEST(HealthViews, BannerIsOneButtonThatShrinksItsLine)
{
    ui::HealthCheckBanner banner;
    QSignalSpy clicks(&banner, &QAbstractButton::clicked);
    banner.resize(600, banner.heightForWidth(600));
    banner.show();
    // A click at x 590, near the right edge, still counts, so the whole banner acts as the button.
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(590, banner.height() / 2));
    EXPECT_EQ(clicks.count(), 1);

    const auto wide = banner.secondLine(600);
    ASSERT_EQ(wide.lines.size(), 1);
    EXPECT_EQ(wide.lines.front(), u8("5 项指标一次查完，还能生成分享图"));
    // secondLine fits the text by shrinking its font. At 250 pixels it stays on one line, with a
    // font smaller than at 600 but at least 80% of it.
    const auto narrow = banner.secondLine(250);
    ASSERT_EQ(narrow.lines.size(), 1);
    EXPECT_LT(narrow.font.pixelSize(), wide.font.pixelSize());
    EXPECT_GE(narrow.font.pixelSize(), int(wide.font.pixelSize() * 0.8));

    // With accessibility text size on, the same 250-pixel width gives more than one line. The
    // setting is switched off again afterwards.
    ui::setAccessibilityTextSize(true);
    EXPECT_GT(banner.secondLine(250).lines.size(), 1);
    ui::setAccessibilityTextSize(false);
}
