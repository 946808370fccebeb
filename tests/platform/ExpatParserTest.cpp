#include "platform/xml/ExpatParser.h"
#include "support/Utf16.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using platform::xml::ExpatParser;

namespace {

struct Recorder : platform::xml::XmlHandler {
    std::string events;
    void startElement(const char* name, const char** atts) override
    {
        events += "<";
        events += name;
        for (const char** a = atts; *a; a += 2)
            events += std::string(" ") + a[0] + "=" + a[1];
        events += ">";
    }
    void endElement(const char* name) override { events += std::string("</") + name + ">"; }
    void characters(const char* s, int n) override { events.append(s, size_t(n)); }
};

struct Case {
    const char* name;
    std::string document;
    bool ok;
    ExpatParser::Refusal refusal;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ExpatRefusals : public testing::TestWithParam<Case> {};

TEST_P(ExpatRefusals, FedInOneGoAndByteByByte)
{
    const Case& c = GetParam();
    for (size_t chunk : {c.document.size(), size_t(1)}) {
        Recorder r;
        ExpatParser p(r);
        ASSERT_TRUE(p.valid());
        bool ok = true;
        for (size_t i = 0; ok && i < c.document.size(); i += chunk)
            ok = p.parse(c.document.data() + i, std::min(chunk, c.document.size() - i), false);
        if (ok)
            ok = p.finish();
        EXPECT_EQ(ok, c.ok) << "chunk " << chunk;
        EXPECT_EQ(p.refusal(), c.refusal) << "chunk " << chunk;
    }
}

using R = ExpatParser::Refusal;
const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
                           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]>"
                           "<l>&c;&c;&c;&c;</l>";

INSTANTIATE_TEST_SUITE_P(
    Documents, ExpatRefusals,
    testing::Values(
        Case{"plain", "<a x=\"1\"><b/></a>", true, R::none},
        Case{"internalSubset",
             "<!DOCTYPE a [<!ELEMENT a (b*)><!ATTLIST a x CDATA #IMPLIED><!ELEMENT b EMPTY>]><a><b/></a>", true,
             R::none},
        Case{"generalEntity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false, R::entityDeclaration},
        Case{"unusedEntity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", false, R::entityDeclaration},
        Case{"parameterEntity", "<!DOCTYPE a [<!ENTITY % p \"<!ELEMENT a ANY>\">]><a/>", false,
             R::entityDeclaration},
        Case{"externalEntity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", false,
             R::entityDeclaration},
        Case{"billionLaughs", laughs, false, R::entityDeclaration},
        Case{"systemDoctype", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", false, R::externalDoctype},
        Case{"publicDoctype", "<!DOCTYPE a PUBLIC \"-//x//y\" \"a.dtd\"><a/>", false, R::externalDoctype},
        Case{"undefinedEntity", "<a>&nope;</a>", false, R::none},
        Case{"malformed", "<a><b></a>", false, R::none}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What the internal subset of `d` is counted as: its bytes from "[" to the ">" that ends the document type.
size_t subsetCharge(const std::string& d) { return ExpatParser::subsetCost(d.find("]>") + 1 - d.find('[')); }

// What open tags are counted as where they nest `depth` deep and the longest element name has `longest` bytes
// (`raw` bytes as read, in the document's encoding).
size_t tagCharge(size_t depth, size_t longest, size_t raw) { return depth * ExpatParser::openTagCost(longest, raw); }
size_t tagCharge(size_t depth, size_t longest) { return tagCharge(depth, longest, longest); }

std::string utf16(const std::string& d, bool bigEndian, bool mark) { return testenv::utf16Bytes(d, bigEndian, mark); }

TEST(ExpatParser, DistinctNamesMemoryIsCappedButRepeatsAreFree)
{
    auto document = [](int distinct, int repeats) {
        std::string d = "<root>";
        for (int r = 0; r < repeats; ++r)
            for (int i = 0; i < distinct; ++i)
                d += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"v\"/>";
        return d + "</root>";
    };
    // "root" and the 2 × 10 names "e0" … "a9", with the tags open two deep.
    const size_t tenPairs = ExpatParser::nameCost(4) + 20 * ExpatParser::nameCost(2) + tagCharge(2, 4);
    Recorder quiet;
    {
        // They fit exactly their own cost however often they repeat.
        ExpatParser p(quiet, {.maxKeptMemory = tenPairs});
        const std::string d = document(10, 50);
        EXPECT_TRUE(p.parse(d.data(), d.size(), true));
    }
    {
        ExpatParser p(quiet, {.maxKeptMemory = tenPairs - 1});
        const std::string d = document(10, 1);
        EXPECT_FALSE(p.parse(d.data(), d.size(), true));
        EXPECT_EQ(p.refusal(), R::tooMuchKept);
    }
    {
        // Many distinct names are read while they fit.
        ExpatParser p(quiet);
        const std::string d = document(50000, 1);
        EXPECT_TRUE(p.parse(d.data(), d.size(), true));
    }
    {
        // Names declared in the internal subset count too, beside the subset's own bytes.
        const std::string d = "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b CDATA #IMPLIED c CDATA #IMPLIED>]><r/>";
        ExpatParser p(quiet, {.maxKeptMemory = 3 * ExpatParser::nameCost(1) + subsetCharge(d) + tagCharge(1, 1)});
        EXPECT_FALSE(p.parse(d.data(), d.size(), true));
        EXPECT_EQ(p.refusal(), R::tooMuchKept);
    }
}

// A document whose internal subset declares, for the element "e", `count` attributes with defaults of
// `defaultLength` bytes (none when negative), then holds `tags` times `tag`.
std::string declaring(int count, int defaultLength, int tags = 1, const std::string& tag = "<e/>")
{
    std::string d = "<!DOCTYPE r [<!ATTLIST e";
    for (int i = 0; i < count; ++i) {
        d.append(" a").append(std::to_string(i)).append(" CDATA ");
        if (defaultLength < 0)
            d.append("#IMPLIED");
        else
            d.append("\"").append(size_t(defaultLength), 'v').append("\"");
    }
    d += ">]><r>";
    for (int i = 0; i < tags; ++i)
        d += tag;
    return d + "</r>";
}

// What declaring(count, defaultLength) keeps: the names "r", "e" and a0 … a(count − 1), `count`
// declarations with defaults of `defaultLength` bytes (none when negative), the internal subset, and
// the tags, open two deep.
size_t keptBy(int count, int defaultLength)
{
    size_t names = ExpatParser::nameCost(1) * 2;
    for (int i = 0; i < count; ++i)
        names += ExpatParser::nameCost(1 + std::to_string(i).size());
    return names + size_t(count) * ExpatParser::declarationCost(size_t(std::max(defaultLength, 0))) +
           subsetCharge(declaring(count, defaultLength)) + tagCharge(2, 1);
}

// An internal subset of `count` attribute-list declarations that name an element and declare nothing:
// expat keeps an element type for each without a word to its handlers.
std::string bareDeclarations(int count)
{
    std::string d = "<!DOCTYPE r [";
    for (int i = 0; i < count; ++i)
        d.append("<!ATTLIST x").append(std::to_string(i)).append(">");
    return d + "]><r/>";
}

// An attribute of the root whose enumerated type lists `values` values, which expat gathers until the
// declaration ends; `closed` false cuts the document off inside the enumeration.
std::string enumeration(int values, bool closed = true)
{
    std::string d = "<!DOCTYPE r [<!ATTLIST r a (v";
    for (int i = 0; i < values; ++i)
        d += "|v";
    return closed ? d + ") #IMPLIED>]><r/>" : d;
}

// An element declaration whose content model names `count` elements.
std::string contentModel(int count)
{
    std::string d = "<!DOCTYPE r [<!ELEMENT r (b0";
    for (int i = 1; i < count; ++i)
        d.append("|b").append(std::to_string(i));
    return d + ")*>]><r/>";
}

// How many "e" tags may each be handed a default of `length` bytes: after the k-th, k × (1 + length)
// declared attributes and default bytes are walked, against eight for each byte before that tag (the
// first is at `first`, the others follow four bytes apart) and the allowance.
int tagsAtTheAllowance(int length)
{
    const int64_t first = int64_t(declaring(1, length).find("<e/>"));
    const int64_t perByte = ExpatParser::defaultingPerByte, each = 1 + length, apart = 4;
    return int((perByte * (first - apart) + int64_t(ExpatParser::defaultingAllowance)) / (each - perByte * apart));
}

// Tags deeper and deeper, each closed before the next opens: expat keeps closed tags for reuse, so every
// depth reached comes to hold a tag of the long name, though only one is open at a time.
std::string longNameAtEachDepth(int depth, size_t length)
{
    const std::string name(length, 'n');
    std::string d = "<r>";
    for (int i = 0; i < depth; ++i) {
        for (int k = 0; k < i; ++k)
            d += "<s>";
        d += "<" + name + "></" + name + ">";
        for (int k = 0; k < i; ++k)
            d += "</s>";
    }
    return d + "</r>";
}

// `depth` tags of one long name, each inside the last.
std::string nestedLongNames(int depth, size_t length)
{
    const std::string name(length, 'n');
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<" + name + ">";
        close = "</" + name + ">" + close;
    }
    return "<r>" + open + close + "</r>";
}

// A start tag of `count` attributes inside the root.
std::string withAttributes(int count)
{
    std::string d = "<r><e";
    for (int i = 0; i < count; ++i)
        d.append(" a").append(std::to_string(i)).append("=\"\"");
    return d + "/></r>";
}

// Quotes, ">" and whole tags inside comments, CDATA, processing instructions, the internal subset, values
// and text, then a start tag of `count` attributes: only real tags' attributes count.
std::string markupAround(int count)
{
    std::string d = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!-- \" ' <e a=\"1\" b=\"2\" c=\"3\"> -->\n"
                    "<?pi <e a=\"1\" b=\"2\" c=\"3\"> ' \" ?>\n<!ATTLIST e x CDATA \"]>'\">\n]>\n"
                    "<r><!-- ' --><![CDATA[<e a=\"1\" b=\"2\" c=\"3\"> ' \" ]]]><?pi ' ?>"
                    "<e a='\"' b=\"'>\" x=\"\"/> ' \" > <e";
    for (int i = 0; i < count; ++i)
        d.append(" a").append(std::to_string(i)).append("='\">\"'");
    return d + "/></r>";
}

struct DeclarationCase {
    const char* name;
    std::string document;
    ExpatParser::Options options;
    ExpatParser::Refusal refusal;
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }

class ExpatDeclarations : public testing::TestWithParam<DeclarationCase> {};

// Each bound holds to the byte whether the document comes whole or in slices, however expat defers
// parsing a token that a slice cuts.
TEST_P(ExpatDeclarations, KeptMemoryAndDefaultingAreBounded)
{
    const DeclarationCase& c = GetParam();
    for (size_t slice : {c.document.size(), size_t(1), size_t(7), size_t(100), size_t(4096), size_t(65536)}) {
        Recorder quiet;
        ExpatParser p(quiet, c.options);
        bool ok = true;
        for (size_t i = 0; ok && i < c.document.size(); i += slice)
            ok = p.parse(c.document.data() + i, std::min(slice, c.document.size() - i), false);
        if (ok)
            ok = p.finish();
        EXPECT_EQ(ok, c.refusal == R::none) << "slice " << slice;
        EXPECT_EQ(p.refusal(), c.refusal) << "slice " << slice;
    }
}

ExpatParser::Options keeping(size_t bytes) { return {.maxKeptMemory = bytes}; }
ExpatParser::Options declaredUpTo(size_t attributes) { return {.maxDeclaredAttributes = attributes}; }
// Tags enough that the walked declarations pass the document's own length and the allowance.
constexpr int defaultingTags = int(ExpatParser::defaultingAllowance / 10);

INSTANTIATE_TEST_SUITE_P(
    Documents, ExpatDeclarations,
    testing::Values(
        // Each default is kept for good and counts with its length, as do bare declarations.
        DeclarationCase{"defaultsFit", declaring(100, 1000), keeping(keptBy(100, 1000)), R::none},
        DeclarationCase{"defaultsPastKept", declaring(100, 1000), keeping(keptBy(100, 1000) - 1), R::tooMuchKept},
        DeclarationCase{"impliedFit", declaring(100, -1), keeping(keptBy(100, -1)), R::none},
        DeclarationCase{"impliedPastKept", declaring(100, -1), keeping(keptBy(100, -1) - 1), R::tooMuchKept},
        // What expat keeps of the internal subset without a handler call counts by the subset's bytes.
        DeclarationCase{"bareDeclarationsFit", bareDeclarations(2000),
                        keeping(ExpatParser::nameCost(1) + subsetCharge(bareDeclarations(2000)) + tagCharge(1, 1)),
                        R::none},
        DeclarationCase{"bareDeclarationsPastKept", bareDeclarations(2000),
                        keeping(ExpatParser::nameCost(1) + subsetCharge(bareDeclarations(2000)) + tagCharge(1, 1) - 1),
                        R::tooMuchKept},
        DeclarationCase{"enumerationFits", enumeration(20000),
                        keeping(2 * ExpatParser::nameCost(1) + ExpatParser::declarationCost(0) +
                                subsetCharge(enumeration(20000)) + tagCharge(1, 1)),
                        R::none},
        DeclarationCase{"enumerationPastKept", enumeration(20000),
                        keeping(2 * ExpatParser::nameCost(1) + ExpatParser::declarationCost(0) +
                                subsetCharge(enumeration(20000)) + tagCharge(1, 1) - 1),
                        R::tooMuchKept},
        // ... and is charged while the subset streams in, not once a declaration ends.
        DeclarationCase{"endlessEnumeration", enumeration(200000, false), keeping(1 << 20), R::tooMuchKept},
        // Repeats of one declaration are kept by the parser each time, so they count each time.
        DeclarationCase{"repeatsAtBound", "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED a CDATA #IMPLIED>]><r/>",
                        declaredUpTo(2), R::none},
        DeclarationCase{"repeatsPastBound",
                        "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED a CDATA #IMPLIED a CDATA #IMPLIED>]><r/>",
                        declaredUpTo(2), R::tooManyDeclaredAttributes},
        DeclarationCase{"declaredAtBound", declaring(1024, 1), {}, R::none},
        DeclarationCase{"declaredPastBound", declaring(1025, 1), {}, R::tooManyDeclaredAttributes},
        DeclarationCase{"declaredPastBoundOverDeclarations",
                        "<!DOCTYPE r [<!ATTLIST e a CDATA \"1\"><!ATTLIST e b CDATA #IMPLIED>]><r/>", declaredUpTo(1),
                        R::tooManyDeclaredAttributes},
        // Walking declared attributes at start tags may not outgrow the document read.
        DeclarationCase{"defaultingWithinTheDocument", declaring(4, 1, defaultingTags), {}, R::none},
        DeclarationCase{"defaultingPastTheDocument", declaring(100, 1, defaultingTags), {}, R::tooMuchDefaulting},
        DeclarationCase{"impliedWalkingPastTheDocument", declaring(100, -1, defaultingTags), {},
                        R::tooMuchDefaulting},
        // A default handed over counts with its bytes; one the tag overrides is not handed over.
        DeclarationCase{"defaultBytesAtTheAllowance", declaring(1, 1000, tagsAtTheAllowance(1000)), {}, R::none},
        DeclarationCase{"defaultBytesPastTheAllowance", declaring(1, 1000, tagsAtTheAllowance(1000) + 1), {},
                        R::tooMuchDefaulting},
        DeclarationCase{"defaultOverriddenByEveryTag", declaring(1, 1000, defaultingTags, "<e a0=\"v\"/>"), {},
                        R::none},
        // expat keeps each open tag's name, and each tag for reuse once it closes.
        DeclarationCase{"nestedLongNamesFit", nestedLongNames(20, 1000),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000)),
                        R::none},
        DeclarationCase{"nestedLongNamesPastKept", nestedLongNames(20, 1000),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000) - 1),
                        R::tooMuchKept},
        DeclarationCase{"longNameAtEachDepthInTurn", longNameAtEachDepth(20, 1000),
                        keeping(2 * ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000) - 1),
                        R::tooMuchKept},
        DeclarationCase{"longNameAtEachDepthInTurnFits", longNameAtEachDepth(20, 1000),
                        keeping(2 * ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000)),
                        R::none},
        // In UTF-16 expat keeps a name's two bytes a character as read beside its UTF-8 copy.
        DeclarationCase{"wideNestedNamesFit", utf16(nestedLongNames(20, 1000), false, false),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000, 2000)),
                        R::none},
        DeclarationCase{"wideNestedNamesPastKept", utf16(nestedLongNames(20, 1000), false, false),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000, 2000) - 1),
                        R::tooMuchKept},
        DeclarationCase{"wideBigEndianNamesPastKept", utf16(nestedLongNames(20, 1000), true, true),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(1000) + tagCharge(21, 1000, 2000) - 1),
                        R::tooMuchKept},
        // A name of three UTF-8 bytes a character takes fewer as read in UTF-16: its UTF-8 copy's buffer counts.
        DeclarationCase{"wideChineseNamesFit", utf16("<r><名名名名名名名名名名></名名名名名名名名名名></r>", true, false),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(30) + tagCharge(2, 30)), R::none},
        DeclarationCase{"wideChineseNamesPastKept", utf16("<r><名名名名名名名名名名></名名名名名名名名名名></r>", true, false),
                        keeping(ExpatParser::nameCost(1) + ExpatParser::nameCost(30) + tagCharge(2, 30) - 1),
                        R::tooMuchKept},
        // A start tag's attributes are counted before expat builds the tag.
        DeclarationCase{"attributesAtTheBound", withAttributes(1024), {}, R::none},
        DeclarationCase{"attributesPastTheBound", withAttributes(1025), {}, R::tooManyAttributes},
        DeclarationCase{"wideAttributesPastTheBound", utf16(withAttributes(1025), false, true), {}, R::tooManyAttributes},
        DeclarationCase{"attributesOnlyInRealTags", markupAround(3), {.maxAttributes = 3}, R::none},
        DeclarationCase{"attributesPastTheBoundAmongMarkup", markupAround(4), {.maxAttributes = 3},
                        R::tooManyAttributes},
        // An element declaration keeps nothing, however many names its content model holds.
        DeclarationCase{"contentModelNames", contentModel(20000),
                        keeping(ExpatParser::nameCost(1) + subsetCharge(contentModel(20000)) + tagCharge(1, 1)),
                        R::none}),
    [](const testing::TestParamInfo<DeclarationCase>& info) { return std::string(info.param.name); });

TEST(ExpatParser, DefaultsAreHandedOverAfterTheSpecifiedAttributes)
{
    Recorder r;
    ExpatParser p(r);
    const std::string d = "<!DOCTYPE r [<!ATTLIST e u CDATA \"dB\" v CDATA #IMPLIED w CDATA \"x\">]>"
                          "<r><e w=\"y\"/></r>";
    EXPECT_TRUE(p.parse(d.data(), d.size(), true));
    EXPECT_EQ(r.events, "<r><e w=y u=dB></e></r>");
}

TEST(ExpatParser, TextAndStoppingFromAHandler)
{
    struct Stopper : Recorder {
        ExpatParser* parser = nullptr;
        void startElement(const char* name, const char** atts) override
        {
            Recorder::startElement(name, atts);
            if (std::string(name) == "stop")
                parser->stop();
        }
    } r;
    ExpatParser p(r, {.wantText = true});
    r.parser = &p;
    const std::string d = "<a k=\"&lt;v&gt;\">x&amp;y<stop/><after/></a>";
    EXPECT_FALSE(p.parse(d.data(), d.size(), true));
    EXPECT_EQ(r.events, "<a k=<v>>x&y<stop>");
    EXPECT_EQ(p.refusal(), R::none);
    EXPECT_FALSE(p.finish());
}

TEST(ExpatParser, ConsumedBytesStopAtAnUnfinishedTag)
{
    Recorder r;
    ExpatParser p(r);
    const std::string d = "<a><b/><c x=\"12345";
    ASSERT_TRUE(p.parse(d.data(), d.size(), false));
    EXPECT_EQ(p.consumedBytes(), int64_t(d.find("<c")));
}

}  // namespace
