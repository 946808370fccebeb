#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

// Chinese must render in windows and pictures: the test machine needs a CJK font.
TEST(CjkFont, ChineseTextLeavesInk)
{
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QFont f;
        f.setPixelSize(24);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 200, 60), Qt::AlignCenter, QString::fromUtf8("一键体检"));
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 100);
    EXPECT_TRUE(QFontMetrics(QFont()).inFont(QChar(0x4E00)) || dark > 100);
}
