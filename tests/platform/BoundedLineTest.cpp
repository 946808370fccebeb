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
        {"a letter keeps eight stacked accents", QStringLiteral("e") + repeated(QString(QChar(0x0301)), 8) + QStringLiteral("f"),
         64, QStringLiteral("e") + repeated(QString(QChar(0x0301)), 8) + QStringLiteral("f")},
        {"a letter under more shows as the replacement character",
         QStringLiteral("e") + repeated(QString(QChar(0x0301)), 9) + QStringLiteral("f"), 64,
         QString(QChar(QChar::ReplacementCharacter)) + QStringLiteral("f")},
        {"Vietnamese keeps its accents", QString::fromUtf8("Tiếng Việt"), 64, QString::fromUtf8("Tiếng Việt")},
        {"an emoji with its variation selector stays whole", QString::fromUtf8("👩‍❤️‍💋‍👨"), 64,
         QString::fromUtf8("👩‍❤️‍💋‍👨")},
        {"Thai after a Latin letter is still one character", QStringLiteral("a") + QChar(0x0E33) + QChar(0x0301) + QStringLiteral("x"),
         1, QStringLiteral("a") + QChar(0x0E33) + QChar(0x0301)},
        {"nothing asked, nothing kept", QStringLiteral("abc"), 0, QString()},
        {"only marks leave nothing", repeated(QString(QChar(0x202E)), 1 << 20), 64, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::boundedLine(c.in, c.count), c.out) << c.name;
}

TEST(BoundedLine, TellsATextThatShowsNothing)
{
    const std::pair<QString, bool> cases[] = {
        {QString(), true},
        {QStringLiteral("  \t"), true},
        {QChar(0x200B) + QString(QChar(0x200D)) + QChar(0x2060) + QChar(0xFEFF) + QChar(0x00AD), true},  // format
        {QChar(0x202E) + QString(QChar(0x2066)) + QChar(0x200F) + QChar(0x061C), true},                 // direction
        {QChar(0xFE0F) + QString(QChar(0x3164)) + QChar(0x115F) + QChar(0x3000), true},  // selector, fillers, U+3000
        {QString::fromUtf8("\U000E0041\U000E0100"), true},  // a tag letter and a supplementary selector
        // The blank Braille cell and ignorable marks: grapheme joiner, Khmer vowel, Mongolian selector.
        {QChar(0x2800) + QString(QChar(0x034F)) + QChar(0x17B5) + QChar(0x180B), true},
        {QString(QChar(0x2801)), false},  // a Braille cell with a dot
        {QStringLiteral(" x "), false},
        {QString(QChar(QChar::ReplacementCharacter)), false},
        {QString(QChar(0x0301)), false},  // a lone accent still draws
        {flag, false},
        {QString::fromUtf8("耳机"), false},
    };
    for (const auto& [text, nothing] : cases) EXPECT_EQ(platform::showsNothing(text), nothing) << text.toStdString();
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
    // The pile fills all the room there is and is no real character.
    EXPECT_EQ(shown, QString(QChar(QChar::ReplacementCharacter)));
    for (QChar c : shown) EXPECT_NE(c.category(), QChar::Other_Control);
    EXPECT_FALSE(shown.contains(QChar(0x202E)));
    EXPECT_FALSE(shown.contains(QChar(0x200F)));

    // An endless chain of joined emoji is one "character" to the text engine, and no real one.
    const QString chain = repeated(QString::fromUtf8("🏳‍"), 100'000) + QStringLiteral("x");
    EXPECT_EQ(platform::boundedLine(chain, 64), QString(QChar(QChar::ReplacementCharacter)));
}

// The saved snapshot's caps: a character is never cut, wherever Thai stands.
TEST(GraphemePrefix, NeverSplitsACharacter)
{
    const QString tag = QString::fromUtf8("\U000E0067");
    const QString text = QStringLiteral("a") + QChar(0x0E33) + QChar(0x0301) + QChar(0x0308) + tag + QStringLiteral("b") + thumbs;
    EXPECT_EQ(platform::graphemePrefix(text, 1), text.left(text.size() - 1 - thumbs.size()));
    EXPECT_EQ(platform::graphemePrefix(text, 2), text.left(text.size() - thumbs.size()));
    EXPECT_EQ(platform::graphemePrefix(text, 3), text);
    EXPECT_EQ(platform::graphemePrefix(repeated(flag, 4), 3), repeated(flag, 3));
}

// What comes out is what would come out again: a saved check is read back through it after every write.
TEST(BoundedLine, CleaningTwiceChangesNothing)
{
    const char32_t pieces[] = {u'a', u'Z', u' ', u'\n', 0x01, 0x7F, 0x0301, 0x0308, 0x0489, 0x200D, 0x200C, 0xFE0F,
                               0x202E, 0x2067, 0x200F, 0x061C, 0x4E2D, 0x0E33, 0x1F468, 0x1F3FD, 0x1F1E8, 0x1F1F3,
                               0x1F3F4, 0xE0067, 0xE007F, 0x2764, 0xD800, 0xDC00, 0x0915, 0x094D};
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = int(next() % 80);
        for (int i = 0; i < length; ++i) {
            const char32_t c = pieces[next() % std::size(pieces)];
            const int repeat = next() % 10 == 0 ? int(next() % 40) : 1;  // now and then a pile
            for (int r = 0; r < repeat; ++r) {
                if (QChar::requiresSurrogates(c)) {
                    text += QChar(QChar::highSurrogate(c));
                    text += QChar(QChar::lowSurrogate(c));
                } else {
                    text += QChar(char16_t(c));
                }
            }
        }
        for (qsizetype count : {1, 3, 8, 64}) {
            const QString once = platform::boundedLine(text, count);
            ASSERT_EQ(platform::boundedLine(once, count), once) << "round " << round << " count " << count;
        }
    }
}
