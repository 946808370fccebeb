#include "HealthExportBuilder.h"
#include "listening/Cancellation.h"
#include "listening/HealthExport.h"
#include "listening/HealthValues.h"
#include "listening/ListeningXML.h"
#include "TestEnvironment.h"
#include "support/Utf16.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace listening;

namespace {

// Runs a document through the reader in chunks; the samples, or the error it ended with.
struct Outcome {
    std::vector<ListeningSample> samples;
    std::optional<ListeningImportError> error;
};

Outcome read(const std::string& doc, size_t chunk = 65536, const ListeningXML::Limits& limits = {})
{
    Outcome o;
    try {
        ListeningXML reader(limits, {});
        for (size_t i = 0; i < doc.size(); i += chunk)
            reader.feed(doc.data() + i, std::min(chunk, doc.size() - i));
        o.samples = reader.finish();
    } catch (ListeningImportError e) {
        o.error = e;
    }
    return o;
}

constexpr auto invalid = ListeningImportError::invalid;
constexpr auto tooLarge = ListeningImportError::tooLarge;
const std::string t0 = "2024-03-01 10:00:00 +0800";
const std::string t1 = "2024-03-01 10:30:00 +0800";

std::string nested(int depth)
{
    std::string open, close;
    for (int i = 2; i <= depth; ++i) {
        open += "<n>";
        close += "</n>";
    }
    return "<HealthData>" + open + close + "</HealthData>";
}

struct DocCase {
    const char* name;
    std::string document;
    std::optional<ListeningImportError> error;
    size_t samples;
};

void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

class DocumentStructure : public testing::TestWithParam<DocCase> {};

TEST_P(DocumentStructure, WholeAndInSmallChunks)
{
    const DocCase& c = GetParam();
    for (size_t chunk : {size_t(65536), size_t(7)}) {
        const Outcome o = read(c.document, chunk);
        EXPECT_EQ(o.error, c.error) << "chunk " << chunk;
        EXPECT_EQ(o.samples.size(), c.samples) << "chunk " << chunk;
    }
}

std::string withDoctype(const std::string& subset)
{
    HealthExportBuilder b;
    b.doctype = subset;
    b.headphone(t0, t1);
    return b.document();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentStructure,
    testing::Values(
        DocCase{"realistic", HealthExportBuilder().other().headphone(t0, t1).other().document(), std::nullopt, 1},
        DocCase{"empty", "", invalid, 0},
        DocCase{"wrongRoot", "<Health><Record/></Health>", invalid, 0},
        DocCase{"depth96", nested(96), std::nullopt, 0},
        DocCase{"depth97", nested(97), invalid, 0},
        DocCase{"recordAtDepth3",
                "<HealthData><Workout><Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" startDate=\"" +
                    t0 + "\" endDate=\"" + t1 + "\"/></Workout></HealthData>",
                std::nullopt, 0},
        DocCase{"internalSubset", withDoctype(HealthExportBuilder().doctype), std::nullopt, 1},
        DocCase{"entity", withDoctype("<!DOCTYPE HealthData [<!ENTITY x \"y\">]>"), invalid, 0},
        DocCase{"parameterEntity", withDoctype("<!DOCTYPE HealthData [<!ENTITY % x \"y\">]>"), invalid, 0},
        DocCase{"system", withDoctype("<!DOCTYPE HealthData SYSTEM \"h.dtd\">"), invalid, 0},
        DocCase{"public", withDoctype("<!DOCTYPE HealthData PUBLIC \"-//A//B\" \"h.dtd\">"), invalid, 0},
        DocCase{"unclosed", "<HealthData><Record>", invalid, 0},
        DocCase{"badUtf8", "<HealthData a=\"\xff\xfe\"/>", invalid, 0},
        DocCase{"textAfterRoot", "<HealthData/>junk", invalid, 0}),
    [](const testing::TestParamInfo<DocCase>& info) { return std::string(info.param.name); });

TEST(ListeningXML, RecordRules)
{
    struct Case {
        std::string start, end;
        bool kept;
    } cases[] = {
        {t0, t1, true},
        {t0, t0, false},                                               // empty interval
        {t1, t0, false},                                               // reversed
        {"2024-03-01 00:00:00 +0000", "2024-04-01 00:00:00 +0000", true},   // exactly 31 days
        {"2024-03-01 00:00:00 +0000", "2024-04-01 00:00:01 +0000", false},  // one second more
        {"2024-02-30 10:00:00 +0800", t1, false},                      // no such day
        {"2024-03-01T10:00:00 +0800", t1, false},
        {"2024-03-01 10:00:00", t1, false},
    };
    for (const Case& c : cases) {
        const Outcome o = read(HealthExportBuilder().headphone(c.start, c.end).document());
        EXPECT_FALSE(o.error);
        EXPECT_EQ(o.samples.size(), c.kept ? 1u : 0u) << c.start << " – " << c.end;
    }
    // A record of another type, or one without an end, is not a sample.
    HealthExportBuilder b;
    b.other();
    b.body += "<Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" startDate=\"" + t0 + "\"/>";
    EXPECT_TRUE(read(b.document()).samples.empty());

    const Outcome o = read(HealthExportBuilder().headphone("2024-03-01 10:00:00 +0800", "2024-03-01 10:30:00 -0130").document());
    ASSERT_EQ(o.samples.size(), 1u);
    EXPECT_EQ(o.samples[0].start, Date::fromUnix(1709258400));
    EXPECT_EQ(o.samples[0].end - o.samples[0].start, 9.5 * 3600 + 1800);
}

TEST(ListeningXML, LevelsAndUnits)
{
    struct Case {
        std::string value, unit;
        std::optional<double> level;
    } cases[] = {
        {"72.5", "dBASPL", 72.5}, {"72", "dB", 72},        {"72", "dBA", 72},       {"72", "dB(A)", 72},
        {"180", "dBASPL", 180},   {"-30", "dBASPL", -30},  {"180.0001", "dBASPL", {}}, {"-30.5", "dB", {}},
        {"72", "dbaspl", {}},     {"72", "", {}},          {"72", "Pa", {}},        {" 72", "dB", {}},
        {"72 ", "dB", {}},        {"", "dB", {}},          {"7,2", "dB", {}},       {"nan", "dB", {}},
        {"inf", "dB", {}},        {"0x48", "dB", 72},      {"7.2e1", "dB", 72},     {"+72", "dB", 72},
    };
    for (const Case& c : cases) {
        const Outcome o = read(HealthExportBuilder().headphone(t0, t1, c.value, c.unit).document());
        ASSERT_EQ(o.samples.size(), 1u) << c.value << " " << c.unit;
        EXPECT_EQ(o.samples[0].decibels, c.level) << "'" << c.value << "' " << c.unit;
    }
}

TEST(ListeningXML, HeadphoneNameFromDeviceThenMetadata)
{
    const std::string pro = "device=\"" +
        HealthExportBuilder::escape(HealthExportBuilder::device("AirPods Pro", "Apple Inc.", "0x2014")) + "\"";
    const std::string phone = "device=\"" +
        HealthExportBuilder::escape(HealthExportBuilder::device("我的 iPhone", "Apple Inc.", "iPhone15,2")) + "\"";
    using B = HealthExportBuilder;
    struct Case {
        std::string attrs, children;
        std::optional<QString> name;
    } cases[] = {
        {pro, "", QStringLiteral("AirPods Pro 2 (Lightning)")},
        {pro, B::metadata("HKDeviceName", "Sony WH-1000XM5"), QStringLiteral("AirPods Pro 2 (Lightning)")},
        {phone, B::metadata("HKHeadphoneName", "headphones") + B::metadata("HKDeviceName", " Sony WH-1000XM5 ") +
                    B::metadata("HKAudioExposureDeviceName", "Bose QC45"),
         QStringLiteral("Sony WH-1000XM5")},
        {"", B::metadata("HKDeviceNameX", "Bose QC45") + B::metadata("HKAudioExposureDeviceName", "Bose QC45"),
         QStringLiteral("Bose QC45")},
        {"", "  <Other><MetadataEntry key=\"HKDeviceName\" value=\"Bose QC45\"/></Other>\n", std::nullopt},
        {phone, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const Outcome o = read(HealthExportBuilder().headphone(t0, t1, "70", "dBASPL", c.attrs, c.children).document());
        ASSERT_EQ(o.samples.size(), 1u);
        EXPECT_EQ(o.samples[0].headphones, c.name) << c.attrs << c.children;
    }
}

// Feeds `count` short headphone records without holding the whole document.
std::optional<ListeningImportError> feedRecords(size_t count, const ListeningXML::Limits& limits = {})
{
    const std::string record = "<Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" startDate=\"" + t0 +
                               "\" endDate=\"" + t1 + "\"/>";
    std::string block;
    for (int i = 0; i < 512; ++i)
        block += record;
    try {
        ListeningXML reader(limits, {});
        reader.feed("<HealthData>", 12);
        for (size_t left = count; left > 0;) {
            const size_t n = std::min<size_t>(left, 512);
            reader.feed(block.data(), n * record.size());
            left -= n;
        }
        reader.feed("</HealthData>", 13);
        EXPECT_EQ(reader.finish().size(), count);
    } catch (ListeningImportError e) {
        return e;
    }
    return std::nullopt;
}

TEST(ListeningXML, SampleLimit)
{
    ListeningXML::Limits small;
    small.maxSamples = 3;
    EXPECT_EQ(feedRecords(3, small), std::nullopt);
    EXPECT_EQ(feedRecords(4, small), tooLarge);
    // The real figure: 750,000 fit, the 750,001st does not.
    EXPECT_EQ(feedRecords(750000), std::nullopt);
    EXPECT_EQ(feedRecords(750001), tooLarge);
}

TEST(ListeningXML, ByteLimits)
{
    // A start tag the parser must hold whole: 8 MiB or more waiting is refused while it streams in.
    const std::string huge = "<HealthData><Record value=\"" + std::string(9 << 20, 'x') + "\"/></HealthData>";
    EXPECT_EQ(read(huge, 1 << 20).error, tooLarge);
    const std::string almost = "<HealthData><Record value=\"" + std::string((8 << 20) - 64, 'x') + "\"/></HealthData>";
    EXPECT_FALSE(read(almost, 1 << 20).error);

    // What the parser holds back is what it has not parsed, also where it waits for more input before
    // parsing a token again: 9 MB of short records in small slices are read.
    HealthExportBuilder longExport;
    while (longExport.body.size() < (9u << 20))
        longExport.headphone(t0, t1);
    EXPECT_FALSE(read(longExport.document(), 7).error);

    ListeningXML::Limits limits;
    limits.maxBytes = 100;
    const std::string doc = HealthExportBuilder().headphone(t0, t1).document();
    EXPECT_EQ(read(doc, 64, limits).error, tooLarge);
    limits.maxBytes = doc.size();
    EXPECT_FALSE(read(doc, 64, limits).error);

    // A document of 100,000 distinct element and attribute names is read like any other; only names
    // past the memory they may take (the parser keeps each for good) are refused as too large.
    std::string names = "<HealthData>";
    for (int i = 0; i < 50000; ++i)
        names += "<e" + std::to_string(i) + " a" + std::to_string(i) + "=\"1\"/>";
    names += "<Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" startDate=\"" + t0 + "\" endDate=\"" + t1 +
             "\"/></HealthData>";
    const Outcome many = read(names);
    EXPECT_FALSE(many.error);
    EXPECT_EQ(many.samples.size(), 1u);
    ListeningXML::Limits tight;
    tight.maxKeptMemory = 1 << 20;
    EXPECT_EQ(read(names, 65536, tight).error, tooLarge);
}

// A headphone export whose internal subset declares, on each of `elements` elements, `count` attributes
// with defaults of `defaultLength` bytes, and whose body holds `tags` empty elements of the first.
std::string withDeclarations(int elements, int count, int defaultLength, int tags = 0)
{
    HealthExportBuilder b;
    b.doctype = "<!DOCTYPE HealthData [";
    for (int e = 0; e < elements; ++e) {
        b.doctype += "<!ATTLIST Element" + std::to_string(e);
        for (int i = 0; i < count; ++i)
            b.doctype += " attribute" + std::to_string(i) + " CDATA \"" + std::string(size_t(defaultLength), 'd') + "\"";
        b.doctype += ">";
    }
    b.doctype += "]>";
    for (int i = 0; i < tags; ++i)
        b.body += "<Element0/>";
    b.headphone(t0, t1);
    return b.document();
}

struct LimitCase {
    const char* name;
    std::string document;
    ListeningXML::Limits limits;
    std::optional<ListeningImportError> error;
    size_t samples = 1;                  // when read
    std::optional<size_t> named = {};    // samples with a headphone name, when read and given
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class DeclarationLimits : public testing::TestWithParam<LimitCase> {};

// The same answer however the document is sliced, and so whether or not the XML parser defers parsing a
// token that a slice cuts.
TEST_P(DeclarationLimits, WholeAndInSmallChunks)
{
    const LimitCase& c = GetParam();
    for (size_t chunk : {c.document.size(), size_t(1), size_t(7), size_t(100), size_t(4096), size_t(65536)}) {
        const Outcome o = read(c.document, chunk, c.limits);
        EXPECT_EQ(o.error, c.error) << "chunk " << chunk;
        EXPECT_EQ(o.samples.size(), c.error ? 0u : c.samples) << "chunk " << chunk;
        if (c.named && !c.error) {
            const auto named = std::count_if(o.samples.begin(), o.samples.end(),
                                             [](const ListeningSample& s) { return s.headphones.has_value(); });
            EXPECT_EQ(size_t(named), *c.named) << "chunk " << chunk;
        }
    }
}

// A headphone export whose internal subset gives Record's "unit" an enumerated type of `values` values.
std::string withEnumeration(int values)
{
    HealthExportBuilder b;
    b.doctype = "<!DOCTYPE HealthData [<!ATTLIST Record unit (dBASPL";
    for (int i = 0; i < values; ++i)
        b.doctype += "|dB";
    b.doctype += ") #IMPLIED>]>";
    b.headphone(t0, t1);
    return b.document();
}

// `records` headphone records, each with a MetadataEntry whose key and headphone name of `nameLength`
// bytes come from declared defaults.
std::string withNameDefault(int nameLength, int records)
{
    HealthExportBuilder b;
    b.doctype = "<!DOCTYPE HealthData [<!ATTLIST MetadataEntry key CDATA \"HKDeviceName\" value CDATA \"" +
                std::string(size_t(nameLength), 'n') + "\">]>";
    for (int i = 0; i < records; ++i)
        b.headphone(t0, t1, "72", "dBASPL", "", "<MetadataEntry/>");
    return b.document();
}

// A compact export of `records` headphone records that take their type, unit, source, device and
// creation date, some 250 bytes, from declared defaults.
std::string withRecordDefaults(int records)
{
    HealthExportBuilder b;
    b.doctype = "<!DOCTYPE HealthData [<!ATTLIST Record type CDATA \"HKQuantityTypeIdentifierHeadphoneAudioExposure\""
                " unit CDATA \"dBASPL\" sourceName CDATA \"Apple Watch\" device CDATA \"" +
                HealthExportBuilder::escape(HealthExportBuilder::device("AirPods Pro", "Apple Inc.", "0x2014")) +
                "\" creationDate CDATA \"" + t1 + "\">]>";
    for (int i = 0; i < records; ++i)
        b.body += "<Record startDate=\"" + t0 + "\" endDate=\"" + t1 + "\" value=\"72\"/>\n";
    return b.document();
}

// `records` headphone records, each giving its own source in place of a declared one of `length` bytes.
std::string withOverriddenDefault(int length, int records)
{
    HealthExportBuilder b;
    b.doctype = "<!DOCTYPE HealthData [<!ATTLIST Record sourceName CDATA \"" + std::string(size_t(length), 's') + "\">]>";
    for (int i = 0; i < records; ++i)
        b.headphone(t0, t1);
    return b.document();
}

// A headphone export followed by `depth` elements of one name of `length` bytes, each inside the last.
std::string withNestedNames(int depth, int length)
{
    HealthExportBuilder b;
    b.headphone(t0, t1);
    const std::string name(size_t(length), 'n');
    std::string close;
    for (int i = 0; i < depth; ++i) {
        b.body += "<" + name + ">";
        close += "</" + name + ">";
    }
    b.body += close;
    return b.document();
}

// The document in UTF-16, as its declaration then says.
std::string inUtf16(std::string document)
{
    document.replace(document.find("UTF-8"), 5, "UTF-16");
    return testenv::utf16Bytes(document, false, true);
}

// A headphone record whose start tag carries `count` attributes in all.
std::string withRecordAttributes(int count)
{
    std::string attrs;
    for (int i = 6; i < count; ++i)  // type, sourceName, unit, the dates and the value are six
        attrs += "extra" + std::to_string(i) + "=\"\" ";
    return HealthExportBuilder().headphone(t0, t1, "72", "dBASPL", attrs).document();
}

// A headphone record whose "device" text, naming Sony headphones, is `length` bytes long.
std::string withDeviceText(size_t length)
{
    std::string text = HealthExportBuilder::device("WH-1000XM5", "Sony", "WH-1000XM5") + ", serial:";
    text.resize(length, 'x');
    return HealthExportBuilder().headphone(t0, t1, "72", "dBASPL", "device=\"" + HealthExportBuilder::escape(text) + "\"").document();
}

// A headphone record whose MetadataEntry names it with `value`.
std::string withMetadataName(const std::string& value)
{
    return HealthExportBuilder().headphone(t0, t1, "72", "dBASPL", "", HealthExportBuilder::metadata("HKDeviceName", value)).document();
}

// `records` headphone records named, in turn, by `distinct` names of nine characters.
std::string withNames(int records, int distinct)
{
    HealthExportBuilder b;
    for (int i = 0; i < records; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Bose %04d", i % distinct);
        b.headphone(t0, t1, "72", "dBASPL", "", HealthExportBuilder::metadata("HKDeviceName", name));
    }
    return b.document();
}

ListeningXML::Limits namesUpTo(size_t distinct)
{
    ListeningXML::Limits l;
    l.maxNameMemory = distinct * ListeningXML::nameCost(9);
    return l;
}

ListeningXML::Limits keeping(size_t bytes)
{
    ListeningXML::Limits l;
    l.maxKeptMemory = bytes;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclarationLimits,
    testing::Values(
        // 10,000 defaults of 100 bytes: the parser keeps each to the end, so they count against the budget.
        LimitCase{"manyAttlistDefaults", withDeclarations(100, 100, 100), keeping(1 << 20), tooLarge},
        LimitCase{"manyAttlistDefaultsWithinTheBudget", withDeclarations(100, 100, 100), {}, std::nullopt},
        LimitCase{"declaredAttributesAtTheBound", withDeclarations(1, 1024, 1, 1), {}, std::nullopt},
        LimitCase{"declaredAttributesPastTheBound", withDeclarations(1, 1025, 1, 1), {}, tooLarge},
        // Each empty element would take its 1,000 defaults: a few bytes may not cost thousands of steps.
        LimitCase{"defaultsHandedOverPastTheDocument", withDeclarations(1, 1000, 1, 1000), {}, tooLarge},
        LimitCase{"defaultsHandedOverWithinTheDocument", withDeclarations(1, 10, 1, 1000), {}, std::nullopt},
        // The values of an enumerated type are held until the declaration ends, so the subset is charged as
        // it streams in: 7.5 MB of them fit the budget, 9 MB do not.
        LimitCase{"longEnumeration", withEnumeration(3000000), {}, tooLarge},
        LimitCase{"enumerationWithinTheBudget", withEnumeration(2500000), {}, std::nullopt},
        // A long default handed to every record would make each cost its length: defaults count by their bytes.
        LimitCase{"longDefaultHandedToManyRecords", withNameDefault(8192, 2000), {}, tooLarge},
        LimitCase{"shortDefaultHandedToManyRecords", withNameDefault(15, 2000), {}, std::nullopt, 2000},
        // Only the defaults a record takes count: short ones standing for most of each record, or a long one
        // that every record overrides, cost nothing.
        LimitCase{"recordsTakingShortDefaults", withRecordDefaults(550), {}, std::nullopt, 550},
        LimitCase{"longDefaultOverriddenByEveryRecord", withOverriddenDefault(300, 10000), {}, std::nullopt, 10000},
        // The XML parser keeps the name of each open tag: long names nested deep count against the budget.
        LimitCase{"nestedLongNames", withNestedNames(94, 2000), keeping(1 << 18), tooLarge},
        LimitCase{"fewNestedLongNames", withNestedNames(20, 2000), keeping(1 << 18), std::nullopt},
        // ... in the document's encoding: in UTF-16 the names as read take twice their characters.
        LimitCase{"nestedLongNamesInUtf8", withNestedNames(50, 2000), keeping(1 << 18), std::nullopt},
        LimitCase{"sameNestedLongNamesInUtf16", inUtf16(withNestedNames(50, 2000)), keeping(1 << 18), tooLarge},
        LimitCase{"fewNestedLongNamesInUtf16", inUtf16(withNestedNames(20, 2000)), keeping(1 << 18), std::nullopt},
        // One start tag's attributes are counted before the XML parser builds them.
        LimitCase{"attributesOfOneTagAtTheBound", withRecordAttributes(1024), {}, std::nullopt},
        LimitCase{"attributesOfOneTagPastTheBound", withRecordAttributes(1025), {}, tooLarge},
        LimitCase{"attributesOfOneTagPastTheBoundInUtf16", inUtf16(withRecordAttributes(1025)), {}, tooLarge},
        // A device text or metadata value far longer than any device's names no headphone, unread; the
        // record still counts.
        LimitCase{"deviceTextAtTheBound", withDeviceText(4096), {}, std::nullopt, 1, 1},
        LimitCase{"deviceTextPastTheBound", withDeviceText(4097), {}, std::nullopt, 1, 0},
        LimitCase{"metadataValueAtTheBound", withMetadataName("Bose QC45" + std::string(4087, ' ')), {}, std::nullopt, 1, 1},
        LimitCase{"metadataValuePastTheBound", withMetadataName("Bose QC45" + std::string(4088, ' ')), {}, std::nullopt, 1, 0},
        // One character of a thousand combining marks is a name of 2,001 bytes: none.
        LimitCase{"nameOfManyCombiningMarks", withMetadataName("A" + [] { std::string m; for (int i = 0; i < 1000; ++i) m += "\xCC\x81"; return m; }()),
                  {}, std::nullopt, 1, 0},
        // Samples share one copy of each name; the distinct names have a budget.
        LimitCase{"oneNameOfManyRecords", withNames(2000, 1), namesUpTo(1), std::nullopt, 2000, 2000},
        LimitCase{"distinctNamesWithinTheirBudget", withNames(200, 100), namesUpTo(100), std::nullopt, 200, 200},
        LimitCase{"distinctNamesPastTheirBudget", withNames(200, 101), namesUpTo(100), tooLarge}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(ListeningXML, RecordsNamingOneHeadphoneShareOneCopyOfItsName)
{
    HealthExportBuilder b;
    for (int i = 0; i < 3; ++i)
        b.headphone(t0, t1, "72", "dBASPL", "", HealthExportBuilder::metadata("HKDeviceName", " Bose QC45 "));
    // Device texts that differ, past the ones whose names are remembered, naming the same headphones.
    for (int i = 0; i < 1100; ++i) {
        const std::string text = HealthExportBuilder::device("Bose QC45", "Bose", "QC45 #" + std::to_string(i));
        b.headphone(t0, t1, "72", "dBASPL", "device=\"" + HealthExportBuilder::escape(text) + "\"");
    }
    const Outcome o = read(b.document());
    ASSERT_EQ(o.samples.size(), 1103u);
    for (const ListeningSample& s : o.samples) {
        ASSERT_EQ(s.headphones, QStringLiteral("Bose QC45"));
        EXPECT_EQ(s.headphones->constData(), o.samples[0].headphones->constData());
    }
}

TEST(ListeningXML, ADeclaredDefaultCounts)
{
    // A record without a unit takes the one its declaration gives.
    HealthExportBuilder b;
    b.doctype = "<!DOCTYPE HealthData [<!ATTLIST Record unit CDATA \"dBASPL\" value CDATA #IMPLIED>]>";
    b.headphone(t0, t1, "72", "");
    const Outcome o = read(b.document());
    ASSERT_EQ(o.samples.size(), 1u);
    EXPECT_EQ(o.samples[0].decibels, 72);
}

TEST(ListeningXML, CancellationStopsBeforeTheNextChunk)
{
    std::stop_source source;
    ListeningXML reader({}, source.get_token());
    const std::string doc = HealthExportBuilder().headphone(t0, t1).document();
    reader.feed(doc.data(), 10);
    source.request_stop();
    EXPECT_THROW(reader.feed(doc.data() + 10, 10), Cancelled);
    EXPECT_THROW(reader.finish(), Cancelled);
}

// ---- the file entry ----

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testenv::testPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

ImportFailure importError(ListeningImportError e) { return {ImportFailure::Kind::import, e, 0}; }

TEST(HealthExport, FileKinds)
{
    const QByteArray doc = QByteArray::fromStdString(HealthExportBuilder().headphone(t0, t1).document());
    const QString good = writeFile("export.xml", doc);
    EXPECT_EQ(parseHealthExport(good).samples.size(), 1u);

    const QString link = testenv::testPath("link.xml");
    ASSERT_EQ(::symlink(good.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    EXPECT_EQ(parseHealthExport(link).failure, importError(invalid));

    const QString dir = testenv::testPath("folder.xml");
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_EQ(parseHealthExport(dir).failure, importError(invalid));

    const QString fifo = testenv::testPath("fifo.xml");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(parseHealthExport(fifo).failure, importError(invalid));

    EXPECT_EQ(parseHealthExport(writeFile("empty.xml", {})).failure, importError(invalid));
    EXPECT_EQ(parseHealthExport(writeFile("export.zip", doc)).samples.size(), 1u);
    EXPECT_EQ(parseHealthExport(writeFile("notzip.zip", "plain text")).failure, importError(invalid));

    const ImportResult missing = parseHealthExport(testenv::testPath("missing.xml"));
    EXPECT_EQ(missing.failure, (ImportFailure{ImportFailure::Kind::file, invalid, ENOENT}));
    EXPECT_FALSE(missing.failure->message().isEmpty());
    EXPECT_EQ(parseHealthExport(QString()).failure, importError(invalid));
}

TEST(HealthExport, AnOversizedPlainFileIsRefusedBeforeParsing)
{
    const QString path = testenv::testPath("sparse.xml");
    const int fd = ::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Not even a document: refused on its size alone, at once (the file is sparse).
    ASSERT_EQ(::ftruncate(fd, off_t(12884901888ll + 1)), 0);
    ::close(fd);
    EXPECT_EQ(parseHealthExport(path).failure, importError(tooLarge));
}

TEST(HealthExport, CancelledImport)
{
    const QString path = writeFile("export.xml", QByteArray::fromStdString(HealthExportBuilder().headphone(t0, t1).document()));
    std::stop_source source;
    source.request_stop();
    EXPECT_EQ(parseHealthExport(path, source.get_token()).failure->kind, ImportFailure::Kind::cancelled);
    EXPECT_TRUE(parseHealthExport(path, source.get_token()).failure->message().isEmpty());
}

TEST(HealthValues, Dates)
{
    EXPECT_EQ(parseHealthDate("2001-01-01 00:00:00 +0000"), Date{0});
    EXPECT_EQ(parseHealthDate("2001-01-01 08:00:00 +0800"), Date{0});
    EXPECT_EQ(parseHealthDate("2000-12-31 23:00:00 -01:00"), Date{0});
    EXPECT_EQ(parseHealthDate("2024-02-29 00:00:00 +0000"), Date::fromUnix(1709164800));
    for (const char* bad : {"2023-02-29 00:00:00 +0000", "2024-13-01 00:00:00 +0000", "2024-01-01 24:00:00 +0000",
                            "2024-01-01 00:60:00 +0000", "2024-1-01 00:00:00 +0000", "2024-01-01 00:00:00 0000",
                            "2024-01-01 00:00:00 +000", " 2024-01-01 00:00:00 +0000", "2024-01-01 00:00:00 +0000 ",
                            "2024-01-01 00:00:00 Z", ""})
        EXPECT_FALSE(parseHealthDate(bad)) << bad;
}

TEST(HealthValues, NumbersIgnoreTheProcessLocale)
{
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(parseWholeNumber("72.5"), 72.5);
    EXPECT_FALSE(parseWholeNumber("72,5"));
    setlocale(LC_NUMERIC, saved.c_str());
    if (!german)
        GTEST_SKIP() << "no de_DE locale here";
}

}  // namespace
