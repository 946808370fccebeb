/*
 * Table-driven tests for platform::parsePropertyList over XML and binary input, plus tests of the
 * XML writer, the typed accessors and the budget arithmetic. Each Case pairs an input with either
 * the expected value or the expected refusal reason, and one parameterised test checks them all.
 * The binary inputs come from raw(), which lays out objects, an offset table and a trailer by
 * hand, or from the fakeiphone helpers. Every refusal must carry the same user-facing sentence.
 */
#include "BinaryPlistWriter.h"
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistError;
using platform::PlistInteger;
using platform::PlistValue;
using Reason = PlistError::Reason;

namespace {

// 16 << 20 is a 16 MiB size limit.
constexpr std::size_t limit = 16 << 20;

// The XML writer's output must start with exactly this text.
const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Wraps a body in the header and a versioned plist root element.
QByteArray xml(const char* body)
{
    return QByteArray(header) + "<plist version=\"1.0\">" + body + "</plist>";
}

// nested(255) puts 255 arrays around a true element, which makes 256 nested elements in all; the
// table accepts that and refuses nested(300) as tooDeep.
std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<array>";
    s += "<true/>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s;
}

// Builds from the inside out the same value that nested(depth) spells in XML.
PlistValue nestedValue(int depth)
{
    PlistValue v(true);
    for (int i = 0; i < depth; ++i) v = PlistValue(PlistArray{v});
    return v;
}

// A binary file from raw object bytes: objects are numbered in the order given.
QByteArray raw(const std::vector<QByteArray>& objects, std::uint64_t top = 0, int refSize = 1)
{
    // The offset of each object is recorded before that object is appended, so object i starts at
    // offsets[i].
    QByteArray out = "bplist00";
    std::vector<int> offsets;
    for (const auto& o : objects) {
        offsets.push_back(int(out.size()));
        out += o;
    }
    const int table = int(out.size());
    // Each offset takes two big-endian bytes, so every object must start below 65536.
    for (int o : offsets) {
        out.append(char(o >> 8));
        out.append(char(o & 0xFF));
    }
    // The trailer is 6 zero bytes, an offset size of 2 to match the table, refSize, and then the
    // object count, top index and table offset as 8-byte big-endian fields, 32 bytes in all. For
    // one 1-byte object the file is 8 + 1 + 2 + 32 = 43 bytes.
    out.append(QByteArray(6, '\0'));
    out.append(char(2));
    out.append(char(refSize));
    auto be8 = [&](std::uint64_t v) {
        for (int i = 7; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
    };
    be8(objects.size());
    be8(top);
    be8(std::uint64_t(table));
    return out;
}

// Each int is truncated to a char, so only its low byte is kept.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int c : list) b.append(char(c));
    return b;
}

struct Case {
    const char* name;
    QByteArray input;
    // Holds either the value a successful parse must equal or the reason a refusal must give.
    std::variant<PlistValue, Reason> expected;
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    // XML: what replies and pairing records hold.
    c.push_back({"XmlDictInOrder",
                 xml("<dict><key>b</key><integer>2</integer><key>a</key><string>x &amp; &lt;y&gt;</string></dict>"),
                 PlistValue(PlistDict{{"b", 2}, {"a", "x & <y>"}})});
    c.push_back({"XmlUnsigned64", xml("<integer>18446744073709551615</integer>"),
                 PlistValue(PlistInteger::fromUnsigned(std::numeric_limits<std::uint64_t>::max()))});
    c.push_back({"XmlMostNegative", xml("<integer>-9223372036854775808</integer>"),
                 PlistValue(std::numeric_limits<std::int64_t>::min())});
    // One past the largest unsigned 64-bit value, so the text is refused rather than wrapped.
    c.push_back({"XmlPast64Bits", xml("<integer>18446744073709551616</integer>"), Reason::malformed});
    // One below the most negative signed 64-bit value.
    c.push_back({"XmlBelow64Bits", xml("<integer>-9223372036854775809</integer>"), Reason::malformed});
    // Whitespace around the text is accepted and the 0x prefix is read as hex, so 0x1F gives 31.
    c.push_back({"XmlHexInteger", xml("<integer> 0x1F </integer>"), PlistValue(31)});
    c.push_back({"XmlEmptyElements", xml("<array><string/><dict/><array/><data/></array>"),
                 PlistValue(PlistArray{QString(), PlistDict{}, PlistArray{}, QByteArray()})});
    c.push_back({"XmlRealsWithNanAndInf",
                 xml("<array><real>nan</real><real>-inf</real><real>+inf</real><real>1.5e3</real></array>"),
                 PlistValue(PlistArray{std::numeric_limits<double>::quiet_NaN(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::infinity(), 1500.0})});
    c.push_back({"XmlDate", xml("<date>2024-02-29T12:00:01Z</date>"), PlistValue(Date::fromUnix(1709208001))});
    c.push_back({"XmlDateNotInCalendar", xml("<date>2023-02-29T12:00:00Z</date>"), Reason::malformed});
    // Line breaks and tabs inside base64 data are skipped before decoding.
    c.push_back({"XmlDataWithWhitespace", xml("<data>\n\tSGVs\n\tbG8=\n</data>"), PlistValue(QByteArray("Hello"))});
    // '*' is outside the base64 alphabet.
    c.push_back({"XmlDataBadAlphabet", xml("<data>SGV*bG8=</data>"), Reason::malformed});
    c.push_back({"XmlNonBmp", xml("<string>\xF0\x9F\x98\x80 中文</string>"), PlistValue(QString::fromUtf8("😀 中文"))});
    c.push_back({"XmlDepth256", xml(nested(255).c_str()), nestedValue(255)});
    c.push_back({"XmlDepth300", xml(nested(300).c_str()), Reason::tooDeep});
    // Any document type declaration with entities is refused as refused rather than malformed,
    // whether the entity is internal, external, or declared only behind an external subset.
    c.push_back({"XmlEntityDeclaration",
                 QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"yyyy\">]>"
                            "<plist><string>&x;</string></plist>"),
                 Reason::refused});
    c.push_back({"XmlExternalEntity",
                 QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                            "<plist><string>&x;</string></plist>"),
                 Reason::refused});
    c.push_back({"XmlUndeclaredEntityBehindExternalSubset",
                 QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist SYSTEM \"file:///etc/x.dtd\">"
                            "<plist><string>&x;</string></plist>"),
                 Reason::refused});
    // Byte 0x01 is not allowed in XML text.
    c.push_back({"XmlControlByteInString", xml("<string>a\x01z</string>"), Reason::malformed});
    c.push_back({"XmlTextBetweenEntries", xml("<dict>oops<key>a</key><true/></dict>"), Reason::malformed});
    c.push_back({"XmlKeyWithoutValue", xml("<dict><key>a</key></dict>"), Reason::malformed});
    c.push_back({"XmlTwoTopValues", xml("<true/><false/>"), Reason::malformed});
    c.push_back({"XmlUnknownElement", xml("<uid>1</uid>"), Reason::malformed});
    // A document whose root is not plist is rejected even when its content is valid.
    c.push_back({"XmlOtherRoot", QByteArray("<dict/>"), Reason::malformed});
    c.push_back({"XmlEmpty", QByteArray(), Reason::malformed});
    // chopped(10) removes the 8 bytes of "</plist>" and the last 2 bytes of "</dict>".
    c.push_back({"XmlTruncated", xml("<dict><key>a</key><true/></dict>").chopped(10), Reason::malformed});

    // Binary.
    c.push_back({"BinaryUtf16WithSurrogates", raw({bytes({0x63, 0xD8, 0x3D, 0xDE, 0x00, 0x4E, 0x2D})}),
                 PlistValue(QString::fromUtf8("😀中"))});
    c.push_back({"BinaryLoneSurrogate", raw({bytes({0x61, 0xD8, 0x3D})}), Reason::malformed});
    c.push_back({"BinaryUnsigned64",
                 raw({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})}),
                 PlistValue(PlistInteger::fromUnsigned(0xFFFFFFFFFFFFFFFEull))});
    c.push_back({"BinaryPast64Bits", raw({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})}),
                 Reason::malformed});
    c.push_back({"BinaryNegative", raw({bytes({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})}),
                 PlistValue(-2)});
    c.push_back({"BinaryCycle", raw({bytes({0xA1, 0x00})}), Reason::cycle});
    c.push_back({"BinaryIndirectCycle", raw({bytes({0xA1, 0x01}), bytes({0xA1, 0x00})}), Reason::cycle});
    {
        std::vector<QByteArray> chain;
        for (int i = 0; i < 300; ++i) chain.push_back(bytes({0xA1, 0x00, i + 1}));
        chain.push_back(bytes({0x09}));
        c.push_back({"BinaryDepth300", raw(chain, 0, 2), Reason::tooDeep});
    }
    // Dropping one byte shortens the trailer's last field, so the trailer is incomplete.
    c.push_back({"BinaryTruncatedTrailer", raw({bytes({0x09})}).chopped(1), Reason::malformed});
    c.push_back({"BinaryRefOutOfRange", raw({bytes({0xA1, 0x05})}), Reason::malformed});
    // The top index is 1, but only object 0 exists.
    c.push_back({"BinaryTopOutOfRange", raw({bytes({0x09})}, 1), Reason::malformed});
    c.push_back({"BinaryCountPastEnd", raw({bytes({0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})}),
                 Reason::malformed});
    // A reference size of zero cannot address any object.
    c.push_back({"BinaryRefSizeZero", raw({bytes({0x09})}, 0, 0), Reason::malformed});
    c.push_back({"BinaryUid", raw({bytes({0x80, 0x01})}), Reason::refused});
    c.push_back({"BinaryNull", raw({bytes({0x00})}), Reason::refused});
    c.push_back({"BinaryKeyNotString", raw({bytes({0xD1, 0x01, 0x01}), bytes({0x09})}), Reason::malformed});
    {
        // Each array holds the next one twice: 2^40 values written out from a few hundred bytes.
        std::vector<QByteArray> chain;
        for (int i = 0; i < 40; ++i) chain.push_back(bytes({0xA2, i + 1, i + 1}));
        chain.push_back(bytes({0x09}));
        // Expanding each shared reference separately would exceed the budget, so the read ends
        // with tooLarge.
        c.push_back({"BinarySharedContainersMultiply", raw(chain), Reason::tooLarge});
    }
    // Only the 8-byte magic changes; mid(8) keeps the objects, table and trailer as they are.
    c.push_back({"BinaryOtherVersion", QByteArray("bplist01") + raw({bytes({0x09})}).mid(8), Reason::malformed});
    return c;
}

class PropertyListCases : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(PropertyListCases, ReadsOrRefuses)
{
    const Case& c = GetParam();
    // Every case uses the same 16 MiB limit, so any refusal here comes from the content, not the
    // size.
    const auto result = platform::parsePropertyList(c.input, limit);
    if (const auto* value = std::get_if<PlistValue>(&c.expected)) {
        // The message is evaluated only when the assertion fails, so error() is read only from a
        // failed result.
        ASSERT_TRUE(result.ok()) << int(result.error().reason);
        EXPECT_EQ(result.value(), *value);
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().reason, std::get<Reason>(c.expected));
        // Every refusal reason maps to the same user-facing sentence.
        EXPECT_EQ(result.error().sentence(), QString::fromUtf8("iPhone 返回的数据无法读取"));
    }
}

// Test names come from Case::name, so each name must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(Table, PropertyListCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyList, Utf16XmlDocument)
{
    const QString text = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><array>"
                                           "<string>中文 😀</string><integer>7</integer></array></plist>");
    // The document is encoded as big-endian UTF-16 with a byte-order mark, and its declaration
    // says UTF-16, so the reader must decode it before parsing.
    QStringEncoder toUtf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const QByteArray doc = toUtf16(text);
    const auto result = platform::parsePropertyList(doc, limit);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), PlistValue(PlistArray{QString::fromUtf8("中文 😀"), 7}));
}

// Both readers keep a dictionary's keys in order and let a repeated key replace the earlier value in
// its place, in small dictionaries and in large ones (which the readers index rather than search).
TEST(PropertyList, RepeatedKeysReplaceInPlace)
{
    // The three sizes cover a small dictionary and larger ones, per the test's leading comment.
    for (int size : {3, 40, 3000}) {
        std::string body = "<dict>";
        PlistDict expected;
        for (int i = 0; i < size; ++i) {
            body += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
            expected.set(QStringLiteral("k%1").arg(i), i);
        }
        body += "<key>k1</key><string>again</string></dict>";
        // set() on an existing key replaces the value in place, so k1 stays at index 1, as the
        // parsed result must.
        expected.set(QStringLiteral("k1"), "again");
        const auto fromXml = platform::parsePropertyList(xml(body.c_str()), limit);
        ASSERT_TRUE(fromXml.ok()) << size;
        EXPECT_EQ(fromXml.value(), PlistValue(expected)) << size;

        // The same keys in binary, every one referenced once more at the end.
        fakeiphone::BinaryObjects o(4);
        std::vector<int> keys, values;
        for (int i = 0; i < size; ++i) {
            const QByteArray k = "k" + QByteArray::number(i);
            keys.push_back(o.add(fakeiphone::BinaryObjects::marker(0x5, std::uint64_t(k.size())) + k));
            // Only the low byte of i is stored, so the integers repeat above 255. The binary
            // checks look only at keys and the replaced string.
            values.push_back(o.add(QByteArray::fromHex("13") + QByteArray(7, '\0') + char(i & 0xFF)));
        }
        // k1 is referenced a second time and paired with "again", so the dictionary marker counts
        // size + 1 entries.
        keys.push_back(keys[1]);
        values.push_back(o.add(fakeiphone::BinaryObjects::marker(0x5, 5) + "again"));
        QByteArray dict = fakeiphone::BinaryObjects::marker(0xD, keys.size());
        for (int k : keys) dict += o.ref(k);
        for (int v : values) dict += o.ref(v);
        const auto fromBinary = platform::parsePropertyList(o.file(o.add(dict)), limit);
        ASSERT_TRUE(fromBinary.ok()) << size;
        const PlistDict& d = *fromBinary.value().dict();
        // The repeated key collapses into the first, leaving exactly size entries.
        ASSERT_EQ(d.size(), size) << size;
        EXPECT_EQ(d.entries()[1].first, QStringLiteral("k1"));
        EXPECT_EQ(*d.entries()[1].second.string(), QStringLiteral("again"));
        // The last key keeps its place at the end, so replacing k1 did not reorder the entries.
        EXPECT_EQ(d.entries().back().first, QStringLiteral("k%1").arg(size - 1));
    }
}

TEST(PropertyList, SizeLimitIsTheCallers)
{
    const QByteArray doc = xml("<string>abc</string>");
    // The limit is inclusive: an input exactly as long as the limit passes, and one byte less
    // fails.
    EXPECT_TRUE(platform::parsePropertyList(doc, std::size_t(doc.size())).ok());
    EXPECT_EQ(platform::parsePropertyList(doc, std::size_t(doc.size()) - 1).error().reason, Reason::tooLarge);
    const QByteArray bin = fakeiphone::writeBinaryPlist(PlistValue("abc"));
    // The same size check applies to binary input.
    EXPECT_EQ(platform::parsePropertyList(bin, std::size_t(bin.size()) - 1).error().reason, Reason::tooLarge);
}

TEST(PropertyList, StrictAccessors)
{
    const PlistValue v(PlistDict{{"flag", true}, {"n", 1}, {"r", 1.0}, {"s", "1"}, {"d", QByteArray("1")}});
    const PlistDict& d = *v.dict();
    // The accessors do no conversion: a bool is not an integer, an integer is not a bool, a real
    // is not an integer, and strings and data are not interchangeable. Each mismatch gives nullopt
    // or nullptr.
    EXPECT_EQ(d.boolean("flag"), true);
    EXPECT_EQ(d.int64("flag"), std::nullopt);
    EXPECT_EQ(d.boolean("n"), std::nullopt);
    EXPECT_EQ(d.int64("n"), 1);
    EXPECT_EQ(d.int64("r"), std::nullopt);
    EXPECT_EQ(d.string("d"), nullptr);
    EXPECT_EQ(d.data("s"), nullptr);
    // 2^63 fits in uint64 but not int64, so toInt64 refuses it while toUInt64 returns it.
    EXPECT_EQ(PlistValue(PlistInteger::fromUnsigned(1ull << 63)).toInt64(), std::nullopt);
    EXPECT_EQ(PlistValue(PlistInteger::fromUnsigned(1ull << 63)).integer()->toUInt64(), 1ull << 63);
    // A negative integer has no unsigned form.
    EXPECT_EQ(PlistValue(-1).integer()->toUInt64(), std::nullopt);
}

TEST(PropertyList, WriterRoundTripsEveryTypeThroughBothReaders)
{
    const PlistValue v(PlistDict{
        {"MessageType", "Connect"},
        {"escaped", QString::fromUtf8("a&b<c>d\r\ne\t\"'中")},
        {"big", PlistInteger::fromUnsigned(18446744073709551615ull)},
        {"neg", std::numeric_limits<std::int64_t>::min()},
        {"real", 0.1},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"date", Date{-978307200.0}},
        {"data", QByteArray("\x00\xFF\x10", 3)},
        {"empty", PlistArray{}},
        {"emptyDict", PlistDict{}},
        {"list", PlistArray{true, false, "", 1.5}},
    });
    const auto xmlOut = platform::writeXmlPropertyList(v);
    ASSERT_TRUE(xmlOut.ok());
    // The written document starts with the same header that xml() uses.
    EXPECT_TRUE(xmlOut.value().startsWith(header));
    const auto back = platform::parsePropertyList(xmlOut.value(), limit);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), v);
    // The same value also round-trips through the test binary writer and the binary reader.
    const auto fromBinary = platform::parsePropertyList(fakeiphone::writeBinaryPlist(v), limit);
    ASSERT_TRUE(fromBinary.ok());
    EXPECT_EQ(fromBinary.value(), v);
}

TEST(PropertyList, WriterRefusesWhatXmlCannotCarry)
{
    // A control character, a lone surrogate and U+FFFF cannot appear in XML text, so writing each
    // is refused as unwritable.
    for (const QString& s : {QString("a\x01z"), QString(QChar(0xD800)), QString(QChar(0xFFFF))})
        EXPECT_EQ(platform::writeXmlPropertyList(PlistValue(PlistArray{s})).error().reason, Reason::unwritable);
    // An infinite date has no XML date text, so it is refused too.
    EXPECT_EQ(platform::writeXmlPropertyList(PlistValue(Date{std::numeric_limits<double>::infinity()})).error().reason,
              Reason::unwritable);
}

// The budget of any input, however large it and the references it claims, lies between the floor and
// the cap: no product wraps.
TEST(PlistBudget, StaysWithinItsBoundsForAnyInput)
{
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    // With no input the budget is the floor, and every overflowing product below saturates at the
    // cap.
    EXPECT_EQ(platform::plistBudget(0), platform::plistBudgetFloor);
    EXPECT_EQ(platform::plistBudget(most), platform::plistBudgetCap);
    EXPECT_EQ(platform::plistBudget(most, most), platform::plistBudgetCap);
    // One more reference than most / plistBudgetPerReference makes that product pass the size_t
    // maximum, yet the result is still the cap.
    EXPECT_EQ(platform::plistBudget(1, most / platform::plistBudgetPerReference + 1), platform::plistBudgetCap);
    // The input alone costs more than the cap, and the result is clamped to it.
    EXPECT_EQ(platform::plistBudget(platform::plistBudgetCap / platform::plistBudgetPerInputByte + 1, 1),
              platform::plistBudgetCap);
}
