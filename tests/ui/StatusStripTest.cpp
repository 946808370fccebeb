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
