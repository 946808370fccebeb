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
        if (key != '1' && key != '3') {  // the live and speed-test tabs have cards there
            EXPECT_EQ(page.pixelColor(430, 600), QColor(Qt::black)) << key;  // the page below the picker is black
        }
    }
}
