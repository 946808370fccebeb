#include "IcuOracle.h"
#include "ui/Theme.h"
#include "ui/kit/FitSwitch.h"
#include "ui/kit/Paragraph.h"
#include "ui/kit/ReservedWidth.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TextLabel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

QString repeated(const char* text, int times)
{
    QString out;
    for (int i = 0; i < times; ++i) out += QString::fromUtf8(text);
    return out;
}

// A page of wrapped notes and rows that stack when narrow, under the inset of 20.
struct Page {
    ScrollPage page;
    QWidget* last = nullptr;

    Page()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        for (int i = 0; i < 12; ++i) {
            auto* note = new TextLabel(repeated("网站响应只测一条 HTTPS 请求的耗时。", 1 + i % 4), TextStyle::caption);
            note->setWordWrap(true);
            column->addWidget(note);
            auto* wide = new TextLabel(QStringLiteral("↓ 812.5 Mbps   ↑ 96.1 Mbps   延迟 18 ms"), TextStyle::body);
            auto* narrow = new QWidget;
            auto* stacked = new QVBoxLayout(narrow);
            stacked->setContentsMargins(0, 0, 0, 0);
            stacked->addWidget(new TextLabel(QStringLiteral("↓ 812.5 Mbps"), TextStyle::body));
            stacked->addWidget(new TextLabel(QStringLiteral("↑ 96.1 Mbps"), TextStyle::body));
            stacked->addWidget(new TextLabel(QStringLiteral("延迟 18 ms"), TextStyle::body));
            last = new FitSwitch(wide, narrow);
            column->addWidget(last);
        }
        column->addStretch();
        page.setContent(content);
    }
};

}  // namespace

// The page's content ends at its last block plus the inset at every width: the wrapped notes and the
// rows that stack only when narrow count at the height they take, not at their narrowest form.
TEST(ScrollPage, ContentEndsAtTheLastBlock)
{
    Page p;
    p.page.show();
    for (const int width : {1200, 800, 500, 330}) {
        SCOPED_TRACE(width);
        p.page.resize(width, 300);
        QApplication::processEvents();
        QWidget* content = p.page.content();
        const int bottom = p.last->mapTo(content, QPoint(0, p.last->height())).y();
        EXPECT_NEAR(content->height(), bottom + 20, 1);
        EXPECT_EQ(content->width(), p.page.viewport()->width());
    }
    // Shorter than the window: the content fills it, so nothing of the page's background is missing.
    p.page.resize(1200, 4000);
    QApplication::processEvents();
    EXPECT_EQ(p.page.content()->height(), p.page.viewport()->height());
}

// A block that grows later (a longer text) makes the page longer at once.
TEST(ScrollPage, FollowsAChangedBlock)
{
    Page p;
    p.page.resize(600, 300);
    p.page.show();
    QApplication::processEvents();
    const int before = p.page.content()->height();
    auto* note = p.page.content()->findChild<TextLabel*>();
    note->setText(repeated("网站响应只测一条 HTTPS 请求的耗时。", 12));
    for (int pass = 0; pass < 4; ++pass) QApplication::processEvents();
    EXPECT_GT(p.page.content()->height(), before);
    EXPECT_EQ(p.page.content()->height(), ScrollPage::contentHeight(p.page.content(), p.page.content()->width()));
}

// Twenty-one characters at ten a line would leave one alone on the third line; balanced, the
// paragraph takes seven a line and keeps its three lines. A single line is left as it is.
TEST(Paragraph, BalancedLinesLeaveNoStrayCharacters)
{
    const QFont font = textFont(TextStyle::footnote);
    const double em = QFontMetricsF(font).horizontalAdvance(QChar(0x6D4B));
    const int width = int(std::ceil(10 * em)) + 1;
    struct Case {
        int characters;
        QList<int> lineLengths;
    };
    for (const Case& c : {Case{21, {7, 7, 7}}, Case{22, {8, 8, 6}}, Case{12, {6, 6}}, Case{8, {8}}}) {
        SCOPED_TRACE(c.characters);
        Paragraph paragraph(QString(c.characters, QChar(0x6D4B)), font, Qt::white);
        paragraph.setBalanced(true);
        QList<int> lengths;
        for (const QString& line : paragraph.linesAt(width)) lengths << int(line.size());
        EXPECT_EQ(lengths, c.lineLengths);
        EXPECT_EQ(paragraph.heightForWidth(width), int(std::ceil(lineHeight(font) * c.lineLengths.size())));
    }
}

// At every width a balanced Chinese paragraph ends its lines between words, as ICU segments them.
TEST(Paragraph, BalancedChineseBreaksBetweenWords)
{
    const QString text = QString::fromUtf8("可以查看电池健康度和循环次数、闪存颗粒厂商、型号号码和销售地区（能看出是不是官方翻新机）。全程只读。");
    Paragraph paragraph(text, textFont(TextStyle::footnote), Qt::white);
    paragraph.setBalanced(true);
    for (int width = 120; width <= 420; width += 7) {
        const QStringList lines = paragraph.linesAt(width);
        EXPECT_EQ(lines.join(QString()), text) << width;
        qsizetype offset = 0;
        for (const QString& line : lines.first(lines.size() - 1)) {
            offset += line.size();
            EXPECT_TRUE(testenv::isWordBoundary(text, offset)) << width << ": " << lines.join(u'/').toStdString();
        }
    }
}

TEST(Paragraph, StopsAtItsLastLineWithAnEllipsis)
{
    const QFont font = textFont(TextStyle::headline);
    Paragraph paragraph(repeated("铠侠（Kioxia）闪存 2TB ", 6), font, Qt::white);
    paragraph.setMaximumLines(2);
    const QStringList lines = paragraph.linesAt(200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    for (const QString& line : lines) EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 200);
    EXPECT_EQ(paragraph.heightForWidth(200), int(std::ceil(lineHeight(font) * 2)));
    paragraph.setText(QStringLiteral("iPhone 13"));
    EXPECT_EQ(paragraph.linesAt(200), QStringList{QStringLiteral("iPhone 13")});
}

// One type voice: Han, Latin letters and digits of a label come from one family, and labels of one
// style sit on one baseline whatever script they hold (a digit-only value beside a Han label).
TEST(Typeface, OneFamilyAndOneBaselineForEveryScript)
{
    for (const TextStyle style : {TextStyle::callout, TextStyle::headline, TextStyle::caption}) {
        const QFont font = textFont(style);
        QSet<QString> families;
        QTextLayout mixed(QString::fromUtf8("铠侠（Kioxia） 9812 小时 321 次"), font);
        mixed.beginLayout();
        mixed.createLine().setLineWidth(2000);
        mixed.endLayout();
        for (const QGlyphRun& run : mixed.glyphRuns()) families << run.rawFont().familyName();
        EXPECT_EQ(families, QSet<QString>{QStringLiteral("Noto Sans CJK SC")});

        auto ascent = [&](const QString& text) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(2000);
            layout.endLayout();
            return std::pair(line.ascent(), line.height());
        };
        EXPECT_EQ(ascent(QString::fromUtf8("内存")), ascent(QStringLiteral("45%")));
        EXPECT_EQ(ascent(QString::fromUtf8("CPU 温度")), ascent(QStringLiteral("72°")));
    }
}

// Digits that update keep their width, so a changing figure does not shift what follows it.
TEST(Typeface, DigitsAreOfOneWidth)
{
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
        const QFontMetricsF fm(textFont(TextStyle::body, weight));
        const double one = fm.horizontalAdvance(QLatin1Char('1'));
        for (const QChar digit : QStringLiteral("0234567890")) EXPECT_DOUBLE_EQ(fm.horizontalAdvance(digit), one);
    }
}

// A button whose title changes keeps the width of its widest title, so its row does not reflow.
TEST(ReservedWidth, ButtonKeepsTheWidthOfItsWidestTitle)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->addStretch();
    auto* other = new QPushButton(QString::fromUtf8("预览 PDF 报告"), &row);
    auto* save = new QPushButton(QString::fromUtf8("保存到档案"), &row);
    layout->addWidget(other);
    layout->addWidget(save);
    reserveWidthFor(save, {QString::fromUtf8("保存到档案"), QString::fromUtf8("已保存到档案")});
    EXPECT_EQ(save->text(), QString::fromUtf8("保存到档案"));
    row.resize(600, 60);
    row.show();
    QApplication::processEvents();
    const QRect before = other->geometry();
    save->setText(QString::fromUtf8("已保存到档案"));
    QApplication::processEvents();
    EXPECT_EQ(other->geometry(), before);
    EXPECT_GE(save->width(), save->sizeHint().width());
}

// A wrapped label beside a small mark in a row gets every line it needs at the row's width, not the
// height of its own guess at some other width.
TEST(TextLabel, WrappedTextInARowGetsAllItsLines)
{
    QWidget box;
    auto* column = new QVBoxLayout(&box);
    auto* row = new QHBoxLayout;
    auto* mark = new QWidget;
    mark->setFixedSize(20, 20);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* label = new TextLabel(repeated("第一次连接时，在 iPhone 上点「信任」并输入锁屏密码。", 3), TextStyle::callout);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    column->addLayout(row);
    column->addStretch();
    box.show();
    for (const int width : {900, 520, 300}) {
        SCOPED_TRACE(width);
        box.resize(width, 800);
        QApplication::processEvents();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
}
