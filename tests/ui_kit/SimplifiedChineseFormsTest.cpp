// The program's texts are Simplified Chinese under every locale, and are shaped as such: under a
// Traditional Chinese, Japanese or Korean locale the CJK font would otherwise take that language's
// glyph forms, which a PDF's text cannot name (the characters are lost from copying and searching)
// and which look different on screen.
#include "TestEnvironment.h"
#include "batterylog_ui/PdfTools.h"
#include "iphone_report/ReportFixtures.h"

#include "batterylog/BatteryLogPDF.h"
#include "iphone/check/IPhoneReportPDF.h"
#include "platform/Text.h"
#include "platform/pdf/TextPdf.h"
#include "ui/kit/Confirmation.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    const char* settings;  // the child's locale variables
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.settings; }

BatteryHealthRecord batteryRecord(bool inferred)
{
    BatteryHealthRecord r;
    r.cycleCount = 812;
    r.maximumCapacityPercent = inferred ? std::nullopt : std::optional(87);
    r.currentCapacity = 3012;
    r.averageTemperature = 31.5;
    r.maximumTemperature = 38.2;
    r.operatingHours = 9876;
    r.recordedAt = r.importedAt = Date::fromUnix(1700000000);
    r.inferredDate = inferred;
    return r;
}

// The reports, by name, as the texts their PDFs are made from.
struct Report {
    const char* name;
    platform::FormattedText text;
};

std::vector<Report> reports()
{
    using iphone::IPhoneReportPDF::Request;
    return {{"battery", BatteryLogPDF{batteryRecord(false), batteryRecord(true)}.formattedText()},
            {"iphone", iphone::IPhoneReportPDF::attributedText(Request::single(reportfixture::laterSnapshot()))},
            {"iphone-comparison", iphone::IPhoneReportPDF::attributedText(
                                      Request::comparison(reportfixture::earlierSnapshot(), reportfixture::laterSnapshot()))}};
}

// Extraction guesses spaces from the gaps between glyphs, so texts are compared without any.
QString withoutSpaces(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(space);
}

QString sourceText(const platform::FormattedText& text)
{
    QString all;
    for (const auto& p : text.paragraphs) all += p.text;
    return withoutSpaces(all);
}

// The clear-history question: "？", "，" and "。" are among the forms that differ by language.
QImage questionPicture()
{
    ui::ConfirmationDialog dialog(
        ui::Confirmation{L("清除全部历史数据？"), L("只会删除霁岩记录的曲线数据，不影响其他内容。"), L("清除")});
    dialog.show();
    QApplication::processEvents();
    return dialog.grab().toImage();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::_Exit(2);
}

class UnderLocale : public ::testing::TestWithParam<Row> {};

TEST_P(UnderLocale, ReportsGiveBackEveryCharacterAndTheViewLooksAsInChinese)
{
    const Row row = GetParam();
    if (const QStringList missing = testenv::missingLocales(row.settings); !missing.isEmpty())
        GTEST_SKIP() << "locale not installed (scripts/setup.sh makes it): " << missing.join(u' ').toStdString();

    const QString folder = testenv::runUnderLocale(row.settings, [](const QString& folder) {
        for (const Report& report : reports()) {
            const auto pdf = platform::renderTextPDF(report.text);
            if (!pdf) std::_Exit(3);
            write(folder + "/" + report.name + ".pdf", *pdf);
            // The dates in the text are the child's locale's.
            write(folder + "/" + report.name + ".txt", sourceText(report.text).toUtf8());
        }
        if (!questionPicture().save(folder + "/question.png")) std::_Exit(4);
    });

    for (const Report& report : reports()) {
        QFile source(folder + "/" + report.name + ".txt");
        QFile pdf(folder + "/" + report.name + ".pdf");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && pdf.open(QIODevice::ReadOnly)) << report.name;
        const QString expected = QString::fromUtf8(source.readAll());
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(withoutSpaces(popplerOutput(QStringLiteral("pdftotext"), pdf.readAll())).toStdString(), expected.toStdString())
            << report.name;
    }

    // This process runs under C, which draws as zh_CN does; the question shows no date or number.
    const QImage expected = questionPicture().convertToFormat(QImage::Format_ARGB32);
    const QImage picture = QImage(folder + "/question.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) differing += picture.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SimplifiedChineseForms, UnderLocale,
    ::testing::Values(Row{"zh_CN", "LANG=zh_CN.UTF-8"}, Row{"zh_TW", "LANG=zh_TW.UTF-8"}, Row{"zh_HK", "LANG=zh_HK.UTF-8"},
                      Row{"ja_JP", "LANG=ja_JP.UTF-8"}, Row{"ko_KR", "LANG=ko_KR.UTF-8"},
                      Row{"ja_JP_for_all", "LC_ALL=ja_JP.UTF-8"},
                      // The character type alone decides the shaping language.
                      Row{"zh_TW_with_zh_CN_characters", "LANG=zh_TW.UTF-8 LC_CTYPE=zh_CN.UTF-8"},
                      Row{"zh_TW_with_C_characters", "LANG=zh_TW.UTF-8 LC_CTYPE=C.UTF-8"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
