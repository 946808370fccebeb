#include "platform/xml/ExpatParser.h"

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

TEST(ExpatParser, DistinctNamesMemoryIsCappedButRepeatsAreFree)
{
    auto document = [](int distinct, int repeats) {
        std::string d = "<root>";
        for (int r = 0; r < repeats; ++r)
            for (int i = 0; i < distinct; ++i)
                d += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"v\"/>";
        return d + "</root>";
    };
    // "root" and the 2 × 10 names "e0" … "a9".
    const size_t tenPairs = ExpatParser::nameCost(4) + 20 * ExpatParser::nameCost(2);
    Recorder quiet;
    {
        // They fit exactly their own cost however often they repeat.
        ExpatParser p(quiet, {.maxNameMemory = tenPairs});
        const std::string d = document(10, 50);
        EXPECT_TRUE(p.parse(d.data(), d.size(), true));
    }
    {
        ExpatParser p(quiet, {.maxNameMemory = tenPairs - 1});
        const std::string d = document(10, 1);
        EXPECT_FALSE(p.parse(d.data(), d.size(), true));
        EXPECT_EQ(p.refusal(), R::tooManyNames);
    }
    {
        // Many distinct names are read while they fit.
        ExpatParser p(quiet);
        const std::string d = document(50000, 1);
        EXPECT_TRUE(p.parse(d.data(), d.size(), true));
    }
    {
        // Names declared in the internal subset count too.
        ExpatParser p(quiet, {.maxNameMemory = 3 * ExpatParser::nameCost(1)});
        const std::string d = "<!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED b CDATA #IMPLIED c CDATA #IMPLIED>]><r/>";
        EXPECT_FALSE(p.parse(d.data(), d.size(), true));
        EXPECT_EQ(p.refusal(), R::tooManyNames);
    }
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
