#include "TestEnvironment.h"
#include "ui/kit/Confirmation.h"
#include "ui/kit/SaveImage.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The reason a failed save gives reads Chinese whether the user runs a Chinese locale or none.
TEST(SaveImage, TheFailureReasonReadsChineseUnderEveryLocale)
{
    const QString root = testenv::testPath(QStringLiteral("/pictures"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/taken.png")));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    struct Case {
        const char* file;
        const char* message;  // empty: written
    };
    const Case cases[] = {
        {"/missing/shot.png", "图片没有存好：文件夹不存在"},
        {"/taken.png", "图片没有存好：同名的文件夹已存在"},
        {"/shot.png", ""},
    };
    for (const char* locale : {"zh_CN.UTF-8", "C"}) {
        ::setenv("LANG", locale, 1);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "scripts/setup.sh generates " << locale;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + c.file);
            QWidget parent;
            const QString path = root + QString::fromUtf8(c.file);
            const bool saved = ui::saveImageAs(&parent, image, QStringLiteral("霁岩体检报告.png"),
                                               [&](QWidget*, const QString&) { return path; });
            auto* box = parent.findChild<ui::ConfirmationDialog*>();
            if (*c.message) {
                EXPECT_FALSE(saved);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->confirmation().title, QStringLiteral("存储为图片…"));
                EXPECT_EQ(box->confirmation().message, QString::fromUtf8(c.message));
            } else {
                EXPECT_TRUE(saved);
                EXPECT_EQ(box, nullptr);
                EXPECT_EQ(QImageReader(path).read().pixelColor(3, 3), QColor(Qt::red));
                ASSERT_TRUE(QFile::remove(path));
            }
        }
    }
    ::setenv("LANG", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
}

}  // namespace
