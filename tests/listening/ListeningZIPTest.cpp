/*
 * Tests the ZIP side of health export import: each archive is built in memory by TestZipWriter,
 * written to a test file and passed to parseHealthExport, and the result is reduced to a sample
 * count or an error. The tests cover how entry names are rated, which entry is chosen, header and
 * directory checks, stored and deflated data, Zip64 records and extra blocks, archives written by
 * another tool, the entry count limit and cancellation. Every import writes the same file,
 * "a.zip", so the imports run one after another and each overwrites the last.
 */
#include "HealthExportBuilder.h"
#include "TestEnvironment.h"
#include "TestZipWriter.h"
#include "listening/HealthExport.h"
#include "listening/ListeningZIP.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace listening;

namespace {

const std::string t0 = "2024-03-01 10:00:00 +0800";
const std::string t1 = "2024-03-01 10:30:00 +0800";
// Holds one headphone record from t0 to t1 beside another record, so a good import of it gives
// exactly one sample, the `one` outcome; otherDoc has a root other than HealthData.
const std::string exportDoc = HealthExportBuilder().other().headphone(t0, t1).document();
const std::string otherDoc = "<?xml version=\"1.0\"?><ClinicalDocument/>";

QString writeFile(const QString& name, const std::string& bytes)
{
    const QString path = testenv::testPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// The import of an archive: the number of samples, or the failure.
struct Outcome {
    size_t samples = 0;
    std::optional<ListeningImportError> error;
    // Defaulted equality compares the count and the error together, so one EXPECT_EQ checks both,
    // and operator<< below prints either side when they differ.
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    // An error prints as the integer value of its enumerator, not its name.
    return os << (o.error ? "error " + std::to_string(int(*o.error)) : std::to_string(o.samples) + " samples");
}

Outcome import(const std::string& zip, const ImportLimits& limits = {})
{
    // Default stop token: the import is never cancelled here. The limits pass through so tests can
    // tighten them.
    const ImportResult r = parseHealthExport(writeFile("a.zip", zip), {}, limits);
    if (r.failure) {
        // Any failure must be of kind import, not file or cancelled, so the cases below only need
        // to compare the error itself.
        EXPECT_EQ(r.failure->kind, ImportFailure::Kind::import);
        return {0, r.failure->error};
    }
    return {r.samples.size(), std::nullopt};
}

// Failures carry zero samples because import returns 0 with every error; a nonzero count would
// never match them.
const Outcome one{1, std::nullopt};
const Outcome invalid{0, ListeningImportError::invalid};
const Outcome unsupported{0, ListeningImportError::unsupportedArchive};
const Outcome tooLarge{0, ListeningImportError::tooLarge};

TEST(ListeningZIP, Rating)
{
    struct Case {
        const char* name;
        int rating;
    } cases[] = {
        {"export.xml", 2},          {"apple_health_export/export.xml", 2}, {"EXPORT.XML", 2},
        {"导出.xml", 2},             {"apple_health_export/匯出.xml", 2},    {"輸出.xml", 2},
        {"导出.XML", 2},             {"other.xml", 1},                      {"f/other.xml", 1},
        {"a/b/export.xml", 0},      {"__MACOSX/export.xml", 0},            {"__macosx/x.xml", 0},
        {".export.xml", 0},         {"f/._export.xml", 0},                 {"export_cda.xml", 0},
        {"f/FHIR.xml", 0},          {"/export.xml", 0},                    {"f\\export.xml", 0},
        {"../export.xml", 0},       {"./export.xml", 0},                   {"export.xml/", 0},
        {"export.gpx", 0},          {"\xff\xfe.xml", 0},                   {"", 0},
    };
    // From the cases: 2 for an export name (any case, Chinese forms included) at the root or one
    // folder deep. 1 for any other .xml that shallow. 0 for anything deeper, macOS metadata
    // folders, hidden or "._" files, CDA or FHIR files, absolute, backslash or dot paths, folder
    // names, other extensions, invalid UTF-8 and the empty name.
    for (const Case& c : cases)
        EXPECT_EQ(ListeningZIP::rate(c.name), c.rating) << c.name;
}

TEST(ListeningZIP, EntrySelection)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        Outcome outcome;
    };
    const std::string d = exportDoc, o = otherDoc;
    // The highest-rated entry wins when it is the only one of its rating. A single other .xml is
    // taken when no export name exists. Two entries sharing the top rating are unsupported, and so
    // is an archive with no acceptable entry.
    const Case cases[] = {
        {"realistic",
         {{"apple_health_export/export.xml", d}, {"apple_health_export/export_cda.xml", o},
          {"apple_health_export/workout-routes/route_1.gpx", "<gpx/>"}, {"apple_health_export/electrocardiograms/ecg.csv", "1,2"}},
         one},
        {"onlyCda", {{"apple_health_export/export_cda.xml", o}}, unsupported},
        {"chineseAtRoot", {{"导出.xml", d}, {"other.xml", o}}, one},
        {"traditional", {{"x/輸出.xml", d}, {"y/other.xml", o}}, one},
        {"singleOtherName", {{"f/data.xml", d}}, one},
        {"twoDeep", {{"a/b/data.xml", d}}, unsupported},
        {"macosxAndHidden", {{"__MACOSX/export.xml", o}, {".export.xml", o}, {"f/export.xml", d}}, one},
        {"twoExports", {{"a/export.xml", d}, {"b/export.xml", d}}, unsupported},
        {"twoOthers", {{"a.xml", d}, {"b.xml", d}}, unsupported},
        {"exportAmongOthers", {{"a.xml", o}, {"b.xml", o}, {"export.xml", d}, {"c.xml", o}}, one},
        {"noXml", {{"readme.txt", "x"}}, unsupported},
    };
    for (const Case& c : cases) {
        TestZipWriter w;
        for (const auto& [name, data] : c.files)
            w.add(name, data);
        EXPECT_EQ(import(w.build()), c.outcome) << c.name;
    }
    // "PK" decides, not the file name.
    TestZipWriter w;
    w.add("export.xml", d);
    EXPECT_EQ(parseHealthExport(writeFile("looks.xml", w.build())).samples.size(), 1u);
}

TEST(ListeningZIP, StructureFaults)
{
    // Each case edits a fresh copy of a one-entry archive, so no change carries into the next
    // case.
    auto base = [] {
        TestZipWriter w;
        w.add("export.xml", exportDoc);
        return w;
    };
    struct Case {
        const char* name;
        void (*change)(TestZipWriter&);
        Outcome outcome;
    };
    // An end-record signature inside the archive comment must not be taken for the real record,
    // but any byte after the comment is invalid. A disk number other than zero, encryption flags
    // and methods other than 0 and 8 are unsupported. A count above the real number of entries, or
    // local header fields that differ from the central ones, are invalid.
    const Case cases[] = {
        {"plain", [](TestZipWriter&) {}, one},
        {"comment", [](TestZipWriter& w) { w.comment = "PK\x05\x06 in a comment"; }, one},
        {"entryComment", [](TestZipWriter& w) { w.entries[0].comment = "note"; }, one},
        {"bytesAfterComment", [](TestZipWriter& w) { w.comment = "c"; w.trailing = "x"; }, invalid},
        {"otherDisk", [](TestZipWriter& w) { w.diskNumber = 1; }, unsupported},
        {"empty", [](TestZipWriter& w) { w.entries.clear(); }, unsupported},
        {"countTooHigh", [](TestZipWriter& w) { w.entryCount = 2; }, invalid},
        {"encrypted", [](TestZipWriter& w) { w.entries[0].flags |= 1; w.entries[0].localFlags = w.entries[0].flags; }, unsupported},
        {"strongEncryption", [](TestZipWriter& w) { w.entries[0].flags |= 0x40; w.entries[0].localFlags = w.entries[0].flags; }, unsupported},
        {"method12", [](TestZipWriter& w) { w.entries[0].method = 12; }, unsupported},
        {"method9", [](TestZipWriter& w) { w.entries[0].method = 9; }, unsupported},
        {"localFlagsDiffer", [](TestZipWriter& w) { w.entries[0].localFlags = 0; }, invalid},
        {"localNameDiffers", [](TestZipWriter& w) { w.entries[0].localName = "exporT.xml"; }, invalid},
    };
    for (const Case& c : cases) {
        TestZipWriter w = base();
        c.change(w);
        EXPECT_EQ(import(w.build()), c.outcome) << c.name;
    }
    // "PK" alone, an end record one byte short of its 22 bytes, and a local header followed by
    // junk with no directory.
    for (const std::string& broken : {std::string("PK"), std::string("PK\x05\x06") + std::string(17, '\0'),
                                      std::string("PK\x03\x04") + std::string(100, 'x')})
        EXPECT_EQ(import(broken), invalid) << broken.size();
}

TEST(ListeningZIP, DataFaults)
{
    struct Case {
        const char* name;
        uint16_t method;
        void (*change)(TestZipWriter::Entry&);
        Outcome outcome;
    };
    // A declared size above 12 GiB is refused as too large before any data is read. Exactly 12 GiB
    // passes that limit but does not match the data, so it is invalid.
    const Case cases[] = {
        {"stored", 0, [](TestZipWriter::Entry&) {}, one},
        {"deflated", 8, [](TestZipWriter::Entry&) {}, one},
        {"storedSizesDiffer", 0, [](TestZipWriter::Entry& e) { e.size = e.data.size() - 1; }, invalid},
        {"storedCrc", 0, [](TestZipWriter::Entry& e) { e.crc = 1; }, invalid},
        {"deflatedCrc", 8, [](TestZipWriter::Entry& e) { e.crc = 1; }, invalid},
        {"sizeTooSmall", 8, [](TestZipWriter::Entry& e) { e.size = e.data.size() - 1; }, invalid},
        {"sizeTooLarge", 8, [](TestZipWriter::Entry& e) { e.size = e.data.size() + 1; }, invalid},
        {"afterStreamEnd", 8, [](TestZipWriter::Entry& e) { e.afterData = "junk"; }, invalid},
        {"truncatedStream", 8, [](TestZipWriter::Entry& e) { e.compressedSize = 20; }, invalid},
        {"dataShort", 8, [](TestZipWriter::Entry& e) { e.cutData = 10; }, invalid},
        {"compressedPastDirectory", 8, [](TestZipWriter::Entry& e) { e.compressedSize = 1 << 20; }, invalid},
        {"notDeflate", 8, [](TestZipWriter::Entry& e) { e.method = 0; e.data = exportDoc; e.compressedSize = 100; }, invalid},
        {"declaredHuge", 8, [](TestZipWriter::Entry& e) { e.size = 12884901888ull + 1; e.zip64 = true; }, tooLarge},
        {"declared12GiB", 8, [](TestZipWriter::Entry& e) { e.size = 12884901888ull; e.zip64 = true; }, invalid},
    };
    for (const Case& c : cases) {
        TestZipWriter w;
        // add returns the new entry, so the case edits that entry before the archive is built.
        c.change(w.add("export.xml", exportDoc, c.method));
        EXPECT_EQ(import(w.build()), c.outcome) << c.name;
    }
}

TEST(ListeningZIP, Zip64)
{
    TestZipWriter w;
    w.add("other.xml", otherDoc).zip64 = true;
    w.add("apple_health_export/export.xml", exportDoc).zip64 = true;
    // The second build raises the locator's disk total to 2, which is unsupported. The third
    // restores it and alters the Zip64 end record signature, which is invalid.
    w.zip64End = true;
    EXPECT_EQ(import(w.build()), one);
    w.locatorDisks = 2;
    EXPECT_EQ(import(w.build()), unsupported);
    w.locatorDisks = 1;
    w.zip64Signature = 0x06064b51;
    EXPECT_EQ(import(w.build()), invalid);

    // The extra block must hold every value the header leaves to it.
    unsigned char header[46] = {};
    // Central header offsets 20, 24 and 42 hold the compressed size, size and local header offset;
    // all ones there sends each value to the Zip64 extra block.
    for (int i : {20, 24, 42})
        std::fill(header + i, header + i + 4, 0xFF);
    std::string extra;
    // An unrelated block of one data byte comes first and must be skipped. Then tag 1 carries 24
    // bytes: size 7, compressed size 8, offset 9, in that order.
    TestZipWriter::put16(extra, 0x5455);
    TestZipWriter::put16(extra, 1);
    extra += 'x';
    TestZipWriter::put16(extra, 1);
    TestZipWriter::put16(extra, 24);
    TestZipWriter::put64(extra, 7);
    TestZipWriter::put64(extra, 8);
    TestZipWriter::put64(extra, 9);
    const ListeningZIP::Sizes s = ListeningZIP::zip64Values(header, extra);
    EXPECT_EQ(s.size, 7u);
    EXPECT_EQ(s.compressedSize, 8u);
    EXPECT_EQ(s.offset, 9u);
    // One byte short, the Zip64 block runs past the extra. The first five bytes hold only the
    // unrelated block, and the empty extra has none.
    EXPECT_THROW(ListeningZIP::zip64Values(header, extra.substr(0, extra.size() - 1)), ListeningImportError);
    EXPECT_THROW(ListeningZIP::zip64Values(header, extra.substr(0, 5)), ListeningImportError);
    EXPECT_THROW(ListeningZIP::zip64Values(header, ""), ListeningImportError);
    std::string shortBlock;
    TestZipWriter::put16(shortBlock, 1);
    TestZipWriter::put16(shortBlock, 16);
    TestZipWriter::put64(shortBlock, 7);
    TestZipWriter::put64(shortBlock, 8);
    // A Zip64 block of 16 bytes holds two values while the header leaves three to it.
    EXPECT_THROW(ListeningZIP::zip64Values(header, shortBlock), ListeningImportError);
}

TEST(ListeningZIP, ArchivesOfAnotherWriter)
{
    // Archives from another ZIP writer, kept as fixtures: plain, Zip64 with Chinese names, and
    // stored. Each must yield the same two samples.
    const QString dir = testenv::fixtures() + "/listening/";
    struct Case {
        const char* file;
        std::optional<QString> firstName;
    } cases[] = {{"python-export.zip", QStringLiteral("AirPods Pro 2 (Lightning)")},
                 {"python-zip64-chinese.zip", QStringLiteral("AirPods Pro 2 (Lightning)")},
                 {"python-stored.zip", QStringLiteral("AirPods Pro 2 (Lightning)")}};
    for (const Case& c : cases) {
        const ImportResult r = parseHealthExport(dir + c.file);
        ASSERT_TRUE(r.ok()) << c.file;
        ASSERT_EQ(r.samples.size(), 2u) << c.file;
        EXPECT_EQ(r.samples[0].headphones, c.firstName);
        EXPECT_EQ(r.samples[1].headphones, QStringLiteral("WH-1000XM5"));
        EXPECT_EQ(r.samples[0].decibels, 60.0);
    }
}

TEST(ListeningZIP, EntryCountLimit)
{
    // Real figure: 250,000 entries are walked, 250,001 refused before the walk.
    auto archive = [](size_t count) {
        TestZipWriter w;
        // 250,000 entries exceed the 65,535 that the classic end record's 16-bit count can hold,
        // so the Zip64 end record is needed.
        w.zip64End = true;
        w.level = 1;
        // Reserving first spares repeated reallocation while the vector grows to a quarter million
        // entries.
        w.entries.reserve(count);
        w.add("export.xml", exportDoc);
        for (size_t i = 1; i < count; ++i)
            w.add("f.txt", "", 0);
        return w.build();
    };
    EXPECT_EQ(import(archive(250000)), one);
    EXPECT_EQ(import(archive(250001)), tooLarge);
}

TEST(ListeningZIP, Cancellation)
{
    TestZipWriter w;
    w.add("export.xml", exportDoc);
    std::stop_source source;
    // Stopped before the import begins, the failure kind is cancelled, not import, so import()
    // above cannot be used.
    source.request_stop();
    EXPECT_EQ(parseHealthExport(writeFile("c.zip", w.build()), source.get_token()).failure->kind,
              ImportFailure::Kind::cancelled);
}

}  // namespace
