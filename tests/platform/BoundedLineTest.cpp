#include "platform/Graphemes.h"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

qsizetype characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0) ++n;
    return n;
}

QString repeated(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const QString thumbs = QString::fromUtf8("👍🏽");
const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
const QString flag = QString::fromUtf8("🇨🇳");

}  // namespace

TEST(BoundedLine, CleansAndCutsOutsideText)
{
    struct Case { const char* name; QString in; qsizetype count; QString out; };
    const Case cases[] = {
        {"honest text stays whole", QStringLiteral("iPhone15,2"), 64, QStringLiteral("iPhone15,2")},
        {"Chinese and full-width punctuation", QString::fromUtf8("长江存储（YMTC）"), 64,
         QString::fromUtf8("长江存储（YMTC）")},
        {"line breaks and tabs become spaces", QStringLiteral("a\tb\nc\r\nd"), 64, QStringLiteral("a b c  d")},
        {"other control characters go", QStringLiteral("x\x01y\x7F") + QChar(0x9B) + QStringLiteral("z"), 64,
         QStringLiteral("xyz")},
        {"line and paragraph separators become spaces", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b")
             + QChar(0x2029) + QStringLiteral("c"), 64, QStringLiteral("a b c")},
        {"overrides, embeddings, isolates and marks go",
         QChar(0x202E) + QStringLiteral("evil") + QChar(0x202C) + QChar(0x2067) + QStringLiteral("x") + QChar(0x2069)
             + QChar(0x200F) + QChar(0x200E) + QChar(0x061C) + QChar(0x202A) + QChar(0x202B) + QChar(0x202D)
             + QChar(0x2066) + QChar(0x2068),
         64, QStringLiteral("evilx")},
        {"right-to-left letters themselves stay", QString::fromUtf8("שלום"), 64, QString::fromUtf8("שלום")},
        {"cut by characters", repeated(QStringLiteral("x"), 200), 64, repeated(QStringLiteral("x"), 64)},
        {"an emoji with a skin tone is one character", repeated(thumbs, 3), 2, repeated(thumbs, 2)},
        {"a family emoji is one character", family + QStringLiteral("ab"), 2, family + QStringLiteral("a")},
        {"a flag is never split", repeated(flag, 5), 3, repeated(flag, 3)},
        {"a lone surrogate becomes the replacement character", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         64, QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b")},
        {"a letter keeps eight stacked accents", QStringLiteral("e") + repeated(QString(QChar(0x0301)), 12) + QStringLiteral("f"),
         64, QStringLiteral("e") + repeated(QString(QChar(0x0301)), 8) + QStringLiteral("f")},
        {"Vietnamese keeps its accents", QString::fromUtf8("Tiếng Việt"), 64, QString::fromUtf8("Tiếng Việt")},
        {"an emoji with its variation selector stays whole", QString::fromUtf8("👩‍❤️‍💋‍👨"), 64,
         QString::fromUtf8("👩‍❤️‍💋‍👨")},
        {"nothing asked, nothing kept", QStringLiteral("abc"), 0, QString()},
        {"only marks leave nothing", repeated(QString(QChar(0x202E)), 1 << 20), 64, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::boundedLine(c.in, c.count), c.out) << c.name;
}

TEST(BoundedLine, AMegabyteOfAccentsAndMarksStaysAShortLine)
{
    // One letter under a million accents, then words mixed with direction marks: what is kept is as
    // long as a few dozen characters, whatever the input holds.
    QString hostile = QStringLiteral("a") + repeated(QString(QChar(0x0301)), 1 << 20);
    hostile += repeated(QChar(0x202E) + QStringLiteral("b") + QChar(0x0308) + QChar(0x200F), 1 << 18);
    const QString shown = platform::boundedLine(hostile, 64);
    EXPECT_LE(characters(shown), 64);
    EXPECT_LE(shown.size(), 64 * 32);
    // The pile fills all the room there is, so the letter and eight of its accents are what is left.
    EXPECT_EQ(shown, QStringLiteral("a") + repeated(QString(QChar(0x0301)), 8));
    for (QChar c : shown) EXPECT_NE(c.category(), QChar::Other_Control);
    EXPECT_FALSE(shown.contains(QChar(0x202E)));
    EXPECT_FALSE(shown.contains(QChar(0x200F)));

    // An endless chain of joined emoji is one "character" to the text engine; it is cut all the same.
    const QString chain = repeated(QString::fromUtf8("🏳‍"), 100'000);
    const QString cut = platform::boundedLine(chain, 64);
    EXPECT_LE(cut.size(), 32);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}
