#include "ui/MenuBarItem.h"
#include "ui/StatusStrip.h"
#include "ui/Symbols.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::vector<LabelRun> line(const QString& percent) { return {{"cpu", ""}, {"", QChar(0x2009) + percent}}; }

}  // namespace

TEST(StatusStrip, DrawsItsLineOncePerChangeOfText)
{
    ui::StatusStrip strip;
    strip.setRuns(line("3%"), line("100%"));
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    strip.repaint();
    const int drawn = strip.renderCount();
    EXPECT_GE(drawn, 1);

    // Repaints and the same line again only copy the picture.
    strip.repaint();
    strip.setRuns(line("3%"), line("100%"));
    strip.repaint();
    EXPECT_EQ(strip.renderCount(), drawn);

    const QImage before = strip.grab().toImage();
    strip.setRuns(line("97%"), line("100%"));
    strip.repaint();
    EXPECT_EQ(strip.renderCount(), drawn + 1);
    EXPECT_NE(strip.grab().toImage(), before);
}

// The items keep their left edges while the readings' texts grow and shrink ("  5%" ↔ "100%",
// "↓0K" ↔ "↓1.5M"); the strip's size stays too.
TEST(StatusStrip, ItemsKeepTheirPlaces)
{
    const auto items = MenuBarItem::parse("cpu,memory,network,disk");
    auto readings = [](double cpu, double memory, double down, double up, double read, double write) {
        MenuBarReadings r;
        r.cpu = CPUReading{cpu, 0, 0, {}};
        r.memory = MemoryReading{100, uint64_t(memory * 100), 0, 0, 0, 0, 0};
        r.network = NetworkReading{down, up, 0, 0, 0, 0};
        r.diskIO = DiskIOReading{read, write, 0, 0};
        return r;
    };
    const MenuBarReadings sequence[] = {
        readings(0.05, 0.4, 0, 0, 0, 0),
        readings(1.0, 1.0, 1536.0 * 1024, 512 * 1024, 20.0 * 1048576, 0),
        readings(0.42, 0.09, 999 * 1024, 0, 1024, 1023 * 1024),
        readings(0.0, 0.5, 12.0 * 1048576, 3 * 1024, 0, 7.5 * 1048576),
    };
    for (bool icons : {true, false}) {
        ui::StatusStrip strip;
        std::vector<qreal> lefts;
        QSize size;
        QStringList texts;
        for (const MenuBarReadings& r : sequence) {
            strip.setRuns(menuBarLabelRuns(items, icons, r), menuBarLabelGuideRuns(items, icons));
            texts << menuBarLabelPlainText(strip.runs());
            const auto rects = strip.itemRects();
            ASSERT_EQ(rects.size(), 4u) << icons;
            std::vector<qreal> now;
            for (const QRectF& rect : rects) now.push_back(rect.left());
            if (lefts.empty()) {
                lefts = now;
                size = strip.size();
            }
            EXPECT_EQ(now, lefts) << icons << " " << texts.back().toStdString();
            EXPECT_EQ(strip.size(), size) << icons;
            // No item runs into the next one.
            for (size_t i = 0; i + 1 < rects.size(); ++i) EXPECT_LT(rects[i].right(), rects[i + 1].left()) << icons;
        }
        // The texts did change width.
        EXPECT_NE(texts.first().size(), texts.at(1).size());
    }
}

TEST(Symbols, DrawnOncePerSizeAndTint)
{
    const QPixmap white = ui::symbolPixmap("cpu", 16, Qt::white);
    EXPECT_EQ(ui::symbolPixmap("cpu", 16, Qt::white).cacheKey(), white.cacheKey());
    EXPECT_NE(ui::symbolPixmap("cpu", 16, Qt::red).cacheKey(), white.cacheKey());
    EXPECT_NE(ui::symbolPixmap("cpu", 16, Qt::white, 2.0).cacheKey(), white.cacheKey());

    // Each tint keeps its own colour: every drawn pixel of the red one is red.
    const QImage red = ui::symbolPixmap("cpu", 16, Qt::red).toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < red.height(); ++y)
        for (int x = 0; x < red.width(); ++x) {
            const QColor c = QColor::fromRgba(red.pixel(x, y));
            if (c.alpha() < 255) continue;
            ++drawn;
            EXPECT_EQ(c.rgb(), QColor(Qt::red).rgb());
        }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(ui::symbolPixmap("cpu", 16, Qt::white, 2.0).size(), QSize(32, 32));
}
