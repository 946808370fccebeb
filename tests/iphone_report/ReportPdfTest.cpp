#include "ReportFixtures.h"

#include "batterylog_ui/PdfTools.h"
#include "iphone/check/IPhoneReportPDF.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace iphone;

namespace {

// Page sizes in points, one per page, as poppler reads them.
QStringList pageSizes(const QByteArray& pdf)
{
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), pdf, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("999")});
    QStringList sizes;
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+) pts"));
    for (auto it = size.globalMatch(info); it.hasNext();) sizes << it.next().captured(1);
    return sizes;
}

// The text of each page with every run of white space made one space.
QStringList pageTexts(const QByteArray& pdf)
{
    QStringList pages = popplerOutput(QStringLiteral("pdftotext"), pdf).split(QChar(0x0C));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString& page : pages) page = page.simplified();
    return pages;
}

// Extraction guesses spaces from the gaps between glyphs (none between a digit and a Han character,
// one where a line wraps), so texts are compared without any.
QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption));
    return text;
}

platform::FormattedText numberedLines(int count)
{
    platform::FormattedText text;
    for (int i = 0; i < count; ++i) {
        platform::TextParagraph p;
        p.text = QStringLiteral("line-%1-end").arg(i);
        p.lineSpacing = 3;
        p.spacingAfter = 6;
        text.append(p);
    }
    return text;
}

}  // namespace

TEST(IPhoneReportPdf, ExtractedTextHoldsEveryParagraphDigitsAndChineseExactly)
{
    const IPhoneCheckSnapshot earlier = reportfixture::earlierSnapshot();
    const IPhoneCheckSnapshot later = reportfixture::laterSnapshot();
    for (const auto& request : {IPhoneReportPDF::Request::single(later), IPhoneReportPDF::Request::comparison(earlier, later)}) {
        const bool single = !request.earlier;
        SCOPED_TRACE(single ? "single" : "comparison");
        const auto pdf = platform::renderTextPDF(IPhoneReportPDF::attributedText(request));
        ASSERT_TRUE(pdf);
        const QStringList sizes = pageSizes(*pdf);
        EXPECT_EQ(sizes.size(), single ? 1 : 2);
        for (const QString& size : sizes) EXPECT_EQ(size, QStringLiteral("595 x 842"));

        const QString all = withoutSpaces(pageTexts(*pdf).join(QString()));
        qsizetype from = 0;
        for (const platform::TextParagraph& p : IPhoneReportPDF::attributedText(request).paragraphs) {
            const QString wanted = withoutSpaces(p.text);
            const qsizetype at = all.indexOf(wanted, from);
            EXPECT_GE(at, 0) << p.text.toStdString() << "\nin: " << all.mid(from).toStdString();
            if (at >= 0) from = at + wanted.size();
        }
        EXPECT_FALSE(all.contains(QStringLiteral("Acme")));
        EXPECT_FALSE(pdf->contains("Acme"));
    }
}

TEST(IPhoneReportPdf, OneLineMoreThanFitsStartsASecondPage)
{
    const auto many = platform::renderTextPDF(numberedLines(80));
    ASSERT_TRUE(many);
    const QStringList pages = pageTexts(*many);
    ASSERT_GE(pages.size(), 2);
    const int fit = int(pages.first().split(QLatin1Char(' ')).size());
    ASSERT_GT(fit, 20);

    const auto full = platform::renderTextPDF(numberedLines(fit));
    ASSERT_TRUE(full);
    EXPECT_EQ(pageSizes(*full).size(), 1);
    const auto over = platform::renderTextPDF(numberedLines(fit + 1));
    ASSERT_TRUE(over);
    const QStringList overPages = pageTexts(*over);
    ASSERT_EQ(overPages.size(), 2);
    EXPECT_EQ(overPages[1], QStringLiteral("line-%1-end").arg(fit));
    EXPECT_EQ(pageSizes(*over), (QStringList{QStringLiteral("595 x 842"), QStringLiteral("595 x 842")}));
}

TEST(IPhoneReportPdf, ALineTallerThanThePageFails)
{
    platform::FormattedText text = numberedLines(3);
    text.paragraphs[1].pointSize = 700;
    EXPECT_FALSE(platform::renderTextPDF(text));
}

TEST(IPhoneReportPdf, EveryLineStaysInTheTextFrameAndEveryParagraphIsDrawnOnce)
{
    const auto many = platform::renderTextPDF(numberedLines(80));
    ASSERT_TRUE(many);
    const int fit = int(pageTexts(*many).first().split(QLatin1Char(' ')).size());
    const IPhoneReportPDF::Request comparison =
        IPhoneReportPDF::Request::comparison(reportfixture::earlierSnapshot(), reportfixture::laterSnapshot());
    struct Case {
        const char* name;
        platform::FormattedText text;
        int pages;
    };
    const Case cases[] = {
        {"one line more than a page", numberedLines(fit + 1), 2},
        {"two-page comparison", IPhoneReportPDF::attributedText(comparison), 2},
    };
    const QRectF frame(platform::pdfTextInset, platform::pdfTextInset, platform::pdfPageWidth - 2 * platform::pdfTextInset,
                       platform::pdfPageHeight - 2 * platform::pdfTextInset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = platform::renderTextPDF(c.text);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pageSizes(*pdf).size(), c.pages);
        const std::vector<PdfWord> words = pdfWords(*pdf);
        ASSERT_FALSE(words.empty());
        for (const PdfWord& w : words)
            EXPECT_TRUE(frame.contains(w.box)) << "page " << w.page + 1 << ": " << w.text.toStdString() << " at "
                                               << w.box.top() << "–" << w.box.bottom();
        // Nothing drawn twice and nothing drawn that is not in the text.
        QString written;
        for (const platform::TextParagraph& p : c.text.paragraphs) written += p.text;
        EXPECT_EQ(withoutSpaces(pageTexts(*pdf).join(QString())), withoutSpaces(written));

        const QString info = popplerOutput(QStringLiteral("pdfinfo"), *pdf);
        for (const char* key : {"Producer:", "CreationDate:", "Creator:", "Title:", "ModDate:", "Author:"})
            EXPECT_FALSE(info.contains(QLatin1String(key))) << info.toStdString();
    }
}
