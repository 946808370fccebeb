#include "PdfTools.h"

#include "platform/pdf/TextPdf.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using platform::FormattedText;
using platform::TextParagraph;

namespace {

TextParagraph line(const QString& text, double size = 12)
{
    TextParagraph p;
    p.text = text;
    p.pointSize = size;
    p.lineSpacing = 3;
    p.spacingAfter = 6;
    return p;
}

int pageCount(const QByteArray& pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(popplerOutput(QStringLiteral("pdfinfo"), pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

TEST(TextPdf, PagesAreA4AndTheCjkFontIsEmbedded)
{
    FormattedText text;
    TextParagraph title = line(QString::fromUtf8("霁岩 标题 123"), 24);
    title.bold = true;
    text.append(title);
    text.append(line(QString::fromUtf8("正文 · 35.0 °C")));
    const auto pdf = platform::renderTextPDF(text);
    ASSERT_TRUE(pdf);

    const QString info = popplerOutput(QStringLiteral("pdfinfo"), *pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts"))) << info.toStdString();
    EXPECT_EQ(pageCount(*pdf), 1);
    const QString fonts = popplerOutput(QStringLiteral("pdffonts"), *pdf);
    bool cjkEmbedded = false;
    for (const QString& row : fonts.split(QLatin1Char('\n')))
        if (row.contains(QStringLiteral("NotoSansCJK")) && row.contains(QStringLiteral(" yes "))) cjkEmbedded = true;
    EXPECT_TRUE(cjkEmbedded) << fonts.toStdString();
    const QString words = popplerOutput(QStringLiteral("pdftotext"), *pdf);
    EXPECT_TRUE(words.contains(QString::fromUtf8("霁岩 标题 123"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QString::fromUtf8("正文 · 35.0 °C"))) << words.toStdString();
}

TEST(TextPdf, LongTextFlowsOntoMorePagesWithNoLineLost)
{
    FormattedText text;
    const int lines = 80;  // 12-point lines with 3 + 6 points between them: about 30 to a page
    for (int i = 0; i < lines; ++i) text.append(line(QStringLiteral("line-%1-end").arg(i)));
    const auto pdf = platform::renderTextPDF(text);
    ASSERT_TRUE(pdf);
    const int pages = pageCount(*pdf);
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 4);
    const QString words = popplerOutput(QStringLiteral("pdftotext"), *pdf);
    for (int i = 0; i < lines; ++i) EXPECT_EQ(words.count(QStringLiteral("line-%1-end").arg(i)), 1) << i;
    // Each later page starts with the line after the last one of the page before.
    const QStringList perPage = words.split(QChar(0x0C), Qt::SkipEmptyParts);
    ASSERT_GE(perPage.size(), 2);
    const QString lastOnFirst = perPage[0].trimmed().split(QLatin1Char('\n')).last();
    const QString firstOnSecond = perPage[1].trimmed().split(QLatin1Char('\n')).first();
    EXPECT_EQ(lastOnFirst.section(QLatin1Char('-'), 1, 1).toInt() + 1, firstOnSecond.section(QLatin1Char('-'), 1, 1).toInt());
}

TEST(TextPdf, EmptyTextHasNoPagesAndAnUnplaceableLineFails)
{
    const auto empty = platform::renderTextPDF({});
    ASSERT_TRUE(empty);
    // poppler refuses to open a document without pages, so its page tree is checked as written.
    EXPECT_TRUE(empty->startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(empty->contains("/Type /Pages /Kids [] /Count 0"));
    const qsizetype xref = empty->indexOf("\nxref\n") + 1;
    EXPECT_TRUE(empty->endsWith("startxref\n" + QByteArray::number(xref) + "\n%%EOF\n"));
    EXPECT_EQ(empty->indexOf("2 0 obj"), empty->mid(xref).split('\n').at(4).left(10).toInt());

    FormattedText huge;
    huge.append(line(QStringLiteral("X"), 900));
    EXPECT_FALSE(platform::renderTextPDF(huge));
}
