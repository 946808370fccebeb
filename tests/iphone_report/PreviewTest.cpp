#include "ReportFixtures.h"

#include "TestEnvironment.h"
#include "ui/iphone/IPhoneReportPDFPreview.h"
#include "ui/kit/Confirmation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace iphone;
using ui::ConfirmationDialog;
using ui::IPhoneReportPDFPreview;
using Content = ui::IPhoneReportPreviewModel::Content;

namespace {

QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

bool showsText(QWidget* window, const char* text)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(text) && label->isVisible()) return true;
    return false;
}

// Whether the document view shows a page with text on it: dark marks inside a white area on the
// dark window (a page not yet drawn is blank).
bool showsAPageWithText(ui::PDFReportDocument* document)
{
    const QImage image = document->grab().toImage();
    QRect page;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) > 245) page |= QRect(x, y, 1, 1);
    if (page.width() < image.width() / 2 || page.height() < image.height() / 2) return false;
    int ink = 0;
    for (int y = page.top(); y <= page.bottom(); ++y)
        for (int x = page.left(); x <= page.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++ink;
    return ink > 500;
}

}  // namespace

TEST(IPhoneReportPreview, ModelFollowsTheState)
{
    struct Case {
        std::optional<QString> url;
        bool error;
        Content content;
        bool exportVisible;
    };
    for (const Case& c : {Case{std::nullopt, false, Content::making, false}, Case{std::nullopt, true, Content::failed, false},
                          Case{QStringLiteral("/tmp/a.pdf"), false, Content::ready, true}}) {
        const auto model = ui::iphoneReportPreviewModel(c.url, c.error);
        EXPECT_EQ(model.content, c.content);
        EXPECT_EQ(model.exportVisible, c.exportVisible);
    }
}

TEST(IPhoneReportPreview, ShowsTheMadeReportAndSavesACopy)
{
    const QString folder = testenv::testPath(QStringLiteral("/reports"));
    QString savedTo = testenv::testPath(QStringLiteral("-copy.pdf"));
    QString suggested;
    IPhoneReportPDFPreview preview(IPhoneReportPDF::Request::single(reportfixture::laterSnapshot()), nullptr, folder,
                                   [&](QWidget*, const QString& name, std::function<void(QString)> done) {
                                       suggested = name;
                                       done(savedTo);
                                   });
    EXPECT_FALSE(preview.url());
    preview.show();
    EXPECT_TRUE(showsText(&preview, "档案名称和管理机构名称已隐藏。"));
    QTRY_VERIFY(preview.url().has_value());
    EXPECT_FALSE(preview.error());
    EXPECT_EQ(*preview.url(), folder + QLatin1Char('/') + IPhoneReportPDF::fileName(preview.request().id));
    ui::PDFReportDocument* document = preview.documentView();
    ASSERT_TRUE(document->isVisible());
    EXPECT_EQ(document->document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(document->document()->pageCount(), 1);
    EXPECT_EQ(document->document()->pagePointSize(0), QSizeF(595, 842));
    QTRY_VERIFY(showsAPageWithText(document));
    EXPECT_TRUE(button(&preview, "export")->isVisible());
    EXPECT_FALSE(button(&preview, "retry")->isVisible());

    QTest::mouseClick(button(&preview, "export"), Qt::LeftButton);
    // The copy is offered under the name of the report file itself.
    EXPECT_EQ(suggested, IPhoneReportPDF::fileName(preview.request().id));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Kestrova-iPhone-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.pdf$")).match(suggested).hasMatch())
        << suggested.toStdString();
    QFile made(*preview.url()), copy(savedTo);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), made.readAll());
    EXPECT_EQ(preview.findChild<ConfirmationDialog*>(), nullptr);

    // A place that can't take the copy says so.
    savedTo = folder;
    QTest::mouseClick(button(&preview, "export"), Qt::LeftButton);
    auto* box = preview.findChild<ConfirmationDialog*>(QStringLiteral("exportFailed"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->confirmation().title, QString::fromUtf8("无法保存 PDF 报告，请重试。"));
    box->reject();

    // Escape closes the window as "完成" does; the report stays in the cache.
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(QFile::exists(*preview.url()));
}

TEST(IPhoneReportPreview, RetryAfterTheCauseIsGoneShowsTheReport)
{
    const QString root = testenv::testPath();
    ASSERT_TRUE(QDir().mkpath(root));
    // A file where the report folder should be.
    QFile blocker(root + QStringLiteral("/cache"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = root + QStringLiteral("/cache/Kestrova/iPhoneCheckPDF");
    QString suggested;
    IPhoneReportPDFPreview preview(IPhoneReportPDF::Request::comparison(reportfixture::earlierSnapshot(), reportfixture::laterSnapshot()),
                                   nullptr, folder, [&](QWidget*, const QString& name, std::function<void(QString)>) { suggested = name; });
    preview.show();
    QTRY_VERIFY(preview.error());
    EXPECT_FALSE(preview.url());
    EXPECT_TRUE(showsText(&preview, "报告生成失败，请重试。"));
    EXPECT_TRUE(button(&preview, "retry")->isVisible());
    EXPECT_FALSE(button(&preview, "export")->isVisible());
    EXPECT_FALSE(preview.documentView()->isVisible());

    // Still failing: the same state again.
    QTest::mouseClick(button(&preview, "retry"), Qt::LeftButton);
    EXPECT_TRUE(preview.error());
    EXPECT_TRUE(showsText(&preview, "报告生成失败，请重试。"));

    ASSERT_TRUE(blocker.remove());
    QTest::mouseClick(button(&preview, "retry"), Qt::LeftButton);
    ASSERT_TRUE(preview.url());
    EXPECT_FALSE(preview.error());
    EXPECT_EQ(*preview.url(), folder + QLatin1Char('/') + IPhoneReportPDF::fileName(preview.request().id));
    EXPECT_TRUE(preview.documentView()->isVisible());
    EXPECT_EQ(preview.documentView()->document()->pageCount(), 2);
    EXPECT_TRUE(button(&preview, "export")->isVisible());
    EXPECT_FALSE(showsText(&preview, "报告生成失败，请重试。"));
    // A comparison is offered under its own report file's name too.
    QTest::mouseClick(button(&preview, "export"), Qt::LeftButton);
    EXPECT_EQ(suggested, IPhoneReportPDF::fileName(preview.request().id));
}
