#include "TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

// The picture tool draws the strip, the panel and the dashboard with each tab from made-up readings.
TEST(Shots, DrawsEveryViewWithInk)
{
    const QString out = testenv::scratchDir() + "/shots";
    QProcess p;
    p.start(QStringLiteral(KESTROVA_BINARY_DIR "/tools/kestrova-shots"), {"--out", out});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().constData();

    QImage strip(out + "/strip.png");
    ASSERT_FALSE(strip.isNull());
    int light = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (qGray(strip.pixel(x, y)) > 160 && qAlpha(strip.pixel(x, y)) > 200) ++light;
    EXPECT_GT(light, 50);  // the label's text and symbols

    for (char key : {'1', '2', '3', '4', '5', '6'}) {
        QImage page(out + QStringLiteral("/dashboard-%1.png").arg(QChar(key)));
        ASSERT_FALSE(page.isNull()) << key;
        EXPECT_EQ(page.size(), QSize(860, 720));
    }

    // The live tab and the shared components draw cards: dark grey plates on black.
    for (const char* name : {"dashboard-1.png", "kit.png", "live-gpu.png", "live-nogpu.png", "live-fresh.png"}) {
        QImage image(out + "/" + name);
        ASSERT_FALSE(image.isNull()) << name;
        int card = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (image.pixelColor(x, y) == QColor(28, 28, 28)) ++card;
        EXPECT_GT(card, 1000) << name;
    }

    // The settings page scrolls in its window, and its picture holds the whole page: below the last
    // button only the page's bottom margin (20 px) of bare background, nothing cut off at the edge.
    QImage settings(out + "/settings.png");
    ASSERT_FALSE(settings.isNull());
    const QRgb background = settings.pixel(0, settings.height() - 1);
    int bare = 0;
    for (int y = settings.height() - 1; y >= 0; --y, ++bare) {
        int x = 0;
        while (x < settings.width() && settings.pixel(x, y) == background) ++x;
        if (x < settings.width()) break;
    }
    EXPECT_GE(bare, 20) << settings.height();
}
