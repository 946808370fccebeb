// listening-bench: measures the Health-export import against what expat alone can do.
//   gen OUT.xml MB [SEED [SHARE]] writes a seeded synthetic export of about MB megabytes, SHARE of its
//                             records headphone records (default 0.03; 1 gives only those)
//   gen-names OUT.xml COUNT   an export of COUNT elements, each with its own element and attribute name,
//                             and one headphone record: what the names cost the import (see `import`)
//   gen-defaults OUT.xml ELEMENTS ATTRIBUTES LENGTH [TAGS]  an export whose internal subset gives each of
//                             ELEMENTS elements ATTRIBUTES attributes with defaults of LENGTH bytes (the same
//                             attribute names on each), then TAGS empty elements of the first, and one headphone
//                             record: what kept and handed-over defaults cost the import
//   gen-enumeration OUT.xml MB an export whose internal subset gives Record's "unit" an enumerated type of
//                             about MB megabytes, then one headphone record: what the subset costs the import
//   gen-name-default OUT.xml LENGTH RECORDS  an export whose records take a headphone type, dates and a
//                             MetadataEntry with a LENGTH-byte name from declared defaults, RECORDS times
//                             <Record><MetadataEntry/></Record>: what a long default handed to each costs
//   gen-record-defaults OUT.xml RECORDS [LENGTH]  RECORDS compact headphone records that take their type,
//                             unit, source, device and creation date (some 250 bytes) from declared defaults;
//                             with LENGTH, full records that each give their own source in place of a declared
//                             LENGTH-byte one: what defaults a record takes, or overrides, cost the import
//   gen-nested-names OUT.xml DEPTH LENGTH [utf-16]  one headphone record, then DEPTH elements of one
//                             LENGTH-character name, each inside the last, in UTF-8 or UTF-16: what the names of
//                             open tags cost the import
//   gen-attributes OUT.xml COUNT  one start tag of COUNT distinct attributes: what one tag costs the import
//   gen-device-texts OUT.xml RECORDS LENGTH  RECORDS headphone records, each with its own LENGTH-byte device
//                             text: what device texts cost the import
//   gen-metadata-names OUT.xml RECORDS LENGTH [marks]  RECORDS headphone records named by one LENGTH-byte
//                             MetadataEntry name (with marks: an A and combining acute accents, one character)
//   floor-xml FILE [RUNS]     expat with empty handlers, same chunks and settings as the reader
//   zip IN.xml OUT.zip [LEVEL] the document as the one entry of a ZIP64 archive (deflate, level 6)
//   floor-inflate FILE.zip    raw inflate and CRC-32 of that entry into one 64 KiB buffer
//   build [RUNS]              the daily summaries of 750,000 made-up samples
//   cancel FILE [RUNS [MS]]   stops the import after MS milliseconds (default 300): how long it takes to
//                             return, or that it returned before
//   import FILE [RUNS [DOC]]  the real import; runs the floor in turns with it and prints the ratio. For a ZIP,
//                             DOC is its document as plain XML: the serial floor 1 / (1/parse + 1/inflate)
//                             is then measured in turns too. Ends with the resident memory of one import.
//                             A file the reader refuses gives the time the refusal takes instead
//   report FILE [RUNS]        the import and the report built from its samples, beside the expat floor
// Sizes are MB = 10^6 bytes. Medians over RUNS (default 5) after one warm-up read of the file.
#include "listening/HealthExport.h"
#include "listening/ListeningReport.h"
#include "listening/ListeningZIP.h"
#include "MemoryFigures.h"
#include "Timing.h"
#include "ToolArguments.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <expat.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string dateText(long long unix, const char* zone)
{
    const long long days = unix / 86400, rest = unix % 86400;
    // civil from days (1970-01-01 based)
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d %s", y, m, d, int(rest / 3600), int(rest / 60 % 60),
                  int(rest % 60), zone);
    return text;
}

int gen(const char* out, double mb, unsigned seed, double share)
{
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    std::mt19937_64 rng(seed);
    const uint64_t target = uint64_t(mb * 1e6);
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE HealthData [\n"
        "<!ELEMENT HealthData (ExportDate,Me,(Record|Correlation|Workout|ActivitySummary)*)>\n"
        "<!ATTLIST HealthData locale CDATA #REQUIRED>\n<!ELEMENT ExportDate EMPTY>\n"
        "<!ATTLIST ExportDate value CDATA #REQUIRED>\n<!ELEMENT Record ((MetadataEntry|HeartRateVariabilityMetadataList)*)>\n"
        "<!ATTLIST Record type CDATA #REQUIRED unit CDATA #IMPLIED value CDATA #IMPLIED sourceName CDATA #REQUIRED"
        " sourceVersion CDATA #IMPLIED device CDATA #IMPLIED creationDate CDATA #IMPLIED startDate CDATA #REQUIRED"
        " endDate CDATA #REQUIRED>\n<!ELEMENT MetadataEntry EMPTY>\n<!ATTLIST MetadataEntry key CDATA #REQUIRED"
        " value CDATA #REQUIRED>\n]>\n<HealthData locale=\"zh_CN\">\n <ExportDate value=\"2024-06-01 10:00:00 +0800\"/>\n"
        " <Me HKCharacteristicTypeIdentifierDateOfBirth=\"\" HKCharacteristicTypeIdentifierBiologicalSex="
        "\"HKBiologicalSexFemale\"/>\n";
    struct Kind {
        const char* type;
        const char* unit;
        const char* source;
        double lo, hi;
        int span;
    };
    const Kind kinds[] = {
        {"HKQuantityTypeIdentifierStepCount", "count", "张三的 iPhone", 10, 800, 600},
        {"HKQuantityTypeIdentifierHeartRate", "count/min", "张三的 Apple Watch", 55, 140, 0},
        {"HKQuantityTypeIdentifierActiveEnergyBurned", "kcal", "张三的 Apple Watch", 0.1, 5, 60},
        {"HKQuantityTypeIdentifierDistanceWalkingRunning", "km", "张三的 iPhone", 0.01, 0.6, 600},
        {"HKQuantityTypeIdentifierBasalEnergyBurned", "kcal", "张三的 Apple Watch", 0.5, 2, 900},
        {"HKQuantityTypeIdentifierEnvironmentalAudioExposure", "dBASPL", "张三的 Apple Watch", 40, 85, 1800},
    };
    const char* phoneDevice = "&lt;&lt;HKDevice: 0x283c1b200&gt;, name:iPhone, manufacturer:Apple Inc., model:iPhone, "
                              "hardware:iPhone15,2, software:17.4.1&gt;";
    const char* watchDevice = "&lt;&lt;HKDevice: 0x283c1a8c0&gt;, name:Apple Watch, manufacturer:Apple Inc., model:Watch, "
                              "hardware:Watch6,2, software:10.4&gt;";
    const char* headphones[] = {
        "&lt;&lt;HKDevice: 0x283c1b4e0&gt;, name:AirPods Pro, manufacturer:Apple Inc., model:0x2014, localIdentifier:"
        "7D3E2C1A-5B9F-4E0D-8C7A-1F2E3D4C5B6A&gt;",
        "&lt;&lt;HKDevice: 0x283c1b4e0&gt;, name:张三的 AirPods Max, manufacturer:Apple Inc., model:0x200A&gt;",
        "&lt;&lt;HKDevice: 0x283c1b4e0&gt;, name:WH-1000XM5, manufacturer:Sony, model:WH-1000XM5&gt;",
    };
    long long t = 1577836800;  // 2020-01-01
    uint64_t written = 0, records = 0, headphoneRecords = 0;
    std::uniform_real_distribution<double> unit(0, 1);
    char value[64];
    while (written + s.size() < target) {
        t += 30 + static_cast<long long>(rng() % 240);
        const bool headphone = unit(rng) < share;
        ++records;
        if (headphone) {
            ++headphoneRecords;
            const int span = 60 + int(rng() % 1800);
            std::snprintf(value, sizeof value, "%.4f", 55 + unit(rng) * 35);
            s += " <Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" sourceName=\"张三的 iPhone\" "
                 "sourceVersion=\"17.4.1\" device=\"";
            s += headphones[rng() % 3];
            s += "\" unit=\"dBASPL\" creationDate=\"" + dateText(t + span, "+0800") + "\" startDate=\"" +
                 dateText(t, "+0800") + "\" endDate=\"" + dateText(t + span, "+0800") + "\" value=\"" + value + "\">\n";
            s += "  <MetadataEntry key=\"HKMetadataKeyAudioExposureLevel\" value=\"1\"/>\n </Record>\n";
        } else {
            const Kind& k = kinds[rng() % 6];
            std::snprintf(value, sizeof value, "%.3f", k.lo + unit(rng) * (k.hi - k.lo));
            const bool watch = std::strstr(k.source, "Watch") != nullptr;
            s += " <Record type=\"";
            s += k.type;
            s += "\" sourceName=\"";
            s += k.source;
            s += "\" sourceVersion=\"";
            s += watch ? "10.4" : "17.4.1";
            s += "\" device=\"";
            s += watch ? watchDevice : phoneDevice;
            s += "\" unit=\"";
            s += k.unit;
            s += "\" creationDate=\"" + dateText(t + k.span + 5, "+0800") + "\" startDate=\"" + dateText(t, "+0800") +
                 "\" endDate=\"" + dateText(t + k.span, "+0800") + "\" value=\"" + value + "\"";
            if (rng() % 8 == 0)
                s += ">\n  <MetadataEntry key=\"HKMetadataKeyHeartRateMotionContext\" value=\"0\"/>\n </Record>\n";
            else
                s += "/>\n";
        }
        if (s.size() > (1 << 20)) {
            std::fwrite(s.data(), 1, s.size(), f);
            written += s.size();
            s.clear();
        }
    }
    s += "</HealthData>\n";
    std::fwrite(s.data(), 1, s.size(), f);
    written += s.size();
    std::fclose(f);
    std::printf("%s: %.1f MB, %llu records, %llu headphone records\n", out, double(written) / 1e6,
                (unsigned long long)records, (unsigned long long)headphoneRecords);
    return 0;
}

// The one headphone record that ends the generated hostile exports, and the end of the document.
const char* const lastRecord =
    " <Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" unit=\"dBASPL\" value=\"70\""
    " startDate=\"2024-03-01 10:00:00 +0800\" endDate=\"2024-03-01 10:30:00 +0800\"/>\n</HealthData>\n";

// Writes `length` bytes of `text` repeated.
void putRepeated(FILE* f, const std::string& text, uint64_t length)
{
    std::string block;
    while (block.size() < (1 << 20))
        block += text;
    for (uint64_t left = length; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, block.size()));
        std::fwrite(block.data(), 1, n, f);
        left -= n;
    }
}

// Closes a generated file: its size in MB, or a negative number where it could not be written whole.
double closed(FILE* f)
{
    const long pos = std::ftell(f);
    return std::fclose(f) == 0 && pos >= 0 ? double(pos) / 1e6 : -1;
}

// A new file with the XML declaration and the root's start tag written; null when it can't be made.
FILE* startExport(const char* out)
{
    FILE* f = std::fopen(out, "wb");
    if (f)
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HealthData locale=\"zh_CN\">\n", f);
    return f;
}

int genNames(const char* out, long long count)
{
    FILE* f = startExport(out);
    if (!f)
        return 1;
    for (long long i = 0; i < count; ++i)
        std::fprintf(f, " <Element%08lld attribute%08lld=\"1\"/>\n", i, i);
    std::fputs(lastRecord, f);
    const bool ok = std::fclose(f) == 0;
    std::printf("%s: %lld elements, %lld distinct names\n", out, count, 2 * count + 8);
    return ok ? 0 : 1;
}

int genDefaults(const char* out, long long elements, long long attributes, long long length, long long tags)
{
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    const std::string value(static_cast<size_t>(length), 'd');
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE HealthData [\n", f);
    for (long long e = 0; e < elements; ++e) {
        std::fprintf(f, "<!ATTLIST e%lld", e);
        for (long long a = 0; a < attributes; ++a)
            std::fprintf(f, "\n  a%lld CDATA \"%s\"", a, value.c_str());
        std::fputs(">\n", f);
    }
    std::fputs("]>\n<HealthData locale=\"zh_CN\">\n", f);
    for (long long t = 0; t < tags; ++t)
        std::fputs(t % 16 == 15 ? "<e0/>\n" : "<e0/>", f);
    std::fputs("\n", f);
    std::fputs(lastRecord, f);
    const double mb = closed(f);
    std::printf("%s: %.1f MB, %lld elements × %lld attributes with %lld-byte defaults, %lld tags\n", out,
                mb, elements, attributes, length, tags);
    return mb < 0 ? 1 : 0;
}

int genEnumeration(const char* out, double mb)
{
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE HealthData [\n<!ATTLIST Record unit (a", f);
    putRepeated(f, "|a", uint64_t(mb * 1e6) & ~uint64_t(1));
    std::fputs(") #IMPLIED>\n]>\n<HealthData locale=\"zh_CN\">\n", f);
    std::fputs(lastRecord, f);
    const double size = closed(f);
    std::printf("%s: %.1f MB, one enumeration of %.1f MB\n", out, size, mb);
    return size < 0 ? 1 : 0;
}

int genNameDefault(const char* out, long long length, long long records)
{
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE HealthData [\n"
               "<!ATTLIST Record type CDATA \"HKQuantityTypeIdentifierHeadphoneAudioExposure\"\n"
               "  startDate CDATA \"2024-03-01 10:00:00 +0800\" endDate CDATA \"2024-03-01 10:30:00 +0800\">\n"
               "<!ATTLIST MetadataEntry key CDATA \"HKDeviceName\" value CDATA \"", f);
    putRepeated(f, "n", uint64_t(length));
    std::fputs("\">\n]>\n<HealthData locale=\"zh_CN\">\n", f);
    for (long long r = 0; r < records; ++r)
        std::fputs(" <Record><MetadataEntry/></Record>\n", f);
    std::fputs("</HealthData>\n", f);
    const double mb = closed(f);
    std::printf("%s: %.1f MB, %lld records given a %lld-byte name by default\n", out, mb, records, length);
    return mb < 0 ? 1 : 0;
}

int genRecordDefaults(const char* out, long long records, long long overridden)
{
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    const char* const start = "2024-03-01 10:00:00 +0800";
    const char* const end = "2024-03-01 10:30:00 +0800";
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE HealthData [\n<!ATTLIST Record", f);
    if (overridden > 0) {
        std::fputs(" sourceName CDATA \"", f);
        putRepeated(f, "s", uint64_t(overridden));
        std::fputs("\"", f);
    } else {
        std::fprintf(f, " type CDATA \"HKQuantityTypeIdentifierHeadphoneAudioExposure\" unit CDATA \"dBASPL\"\n"
                        "  sourceName CDATA \"Apple Watch\" creationDate CDATA \"%s\"\n  device CDATA \"&lt;&lt;HKDevice:"
                        " 0x283c1b200&gt;, name:AirPods Pro, manufacturer:Apple Inc., model:0x2014, hardware:0x2014,"
                        " localIdentifier:7D3E2C1A-0000&gt;\"", end);
    }
    std::fputs(">\n]>\n<HealthData locale=\"zh_CN\">\n", f);
    for (long long r = 0; r < records; ++r) {
        if (overridden > 0)
            std::fprintf(f, " <Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" sourceName=\"iPhone\""
                            " unit=\"dBASPL\" startDate=\"%s\" endDate=\"%s\" value=\"72\"/>\n", start, end);
        else
            std::fprintf(f, " <Record startDate=\"%s\" endDate=\"%s\" value=\"72\"/>\n", start, end);
    }
    std::fputs("</HealthData>\n", f);
    const double mb = closed(f);
    std::printf("%s: %.3f MB, %lld records%s\n", out, mb, records,
                overridden > 0 ? " overriding a declared source" : " taking some 250 bytes from declarations");
    return mb < 0 ? 1 : 0;
}

int genNestedNames(const char* out, long long depth, long long length, bool wide)
{
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    // ASCII text, in UTF-16 (little-endian, after a byte-order mark) when `wide`.
    const auto put = [&](const std::string& text) {
        if (!wide) {
            std::fwrite(text.data(), 1, text.size(), f);
            return;
        }
        std::string units;
        for (const char c : text)
            units += std::string{c, '\0'};
        std::fwrite(units.data(), 1, units.size(), f);
    };
    const std::string name = [&] {
        std::string block;
        while (block.size() < (1 << 20))
            block += 'n';
        return block;
    }();
    const auto putName = [&] {
        for (long long left = length; left > 0; left -= (1 << 20))
            put(name.substr(0, size_t(std::min<long long>(left, 1 << 20))));
    };
    if (wide)
        std::fputs("\xFF\xFE", f);
    put(std::string("<?xml version=\"1.0\" encoding=\"") + (wide ? "UTF-16" : "UTF-8") +
        "\"?>\n<HealthData locale=\"zh_CN\">\n");
    put(" <Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" unit=\"dBASPL\" value=\"70\""
        " startDate=\"2024-03-01 10:00:00 +0800\" endDate=\"2024-03-01 10:30:00 +0800\"/>\n");
    for (long long d = 0; d < depth; ++d) {
        put("<");
        putName();
        put(">");
    }
    for (long long d = 0; d < depth; ++d) {
        put("</");
        putName();
        put(">");
    }
    put("\n</HealthData>\n");
    const double mb = closed(f);
    std::printf("%s: %.1f MB, %lld nested elements of a %lld-character name in %s\n", out, mb, depth, length,
                wide ? "UTF-16" : "UTF-8");
    return mb < 0 ? 1 : 0;
}

int genAttributes(const char* out, long long count)
{
    FILE* f = startExport(out);
    if (!f)
        return 1;
    std::fputs(" <Record", f);
    for (long long i = 0; i < count; ++i)
        std::fprintf(f, " a%llx=\"\"", i);
    std::fputs("/>\n", f);
    std::fputs(lastRecord, f);
    const double mb = closed(f);
    std::printf("%s: %.1f MB, one start tag of %lld attributes\n", out, mb, count);
    return mb < 0 ? 1 : 0;
}

// A headphone record named by `device` or, when that is empty, by a MetadataEntry of `name`.
void putHeadphoneRecord(FILE* f, const std::string& device, const std::string& name)
{
    std::fputs(" <Record type=\"HKQuantityTypeIdentifierHeadphoneAudioExposure\" unit=\"dBASPL\" value=\"70\""
               " startDate=\"2024-03-01 10:00:00 +0800\" endDate=\"2024-03-01 10:30:00 +0800\"", f);
    if (!device.empty()) {
        std::fputs(" device=\"", f);
        std::fwrite(device.data(), 1, device.size(), f);
        std::fputs("\"/>\n", f);
        return;
    }
    std::fputs(">\n  <MetadataEntry key=\"HKDeviceName\" value=\"", f);
    std::fwrite(name.data(), 1, name.size(), f);
    std::fputs("\"/>\n </Record>\n", f);
}

int genDeviceTexts(const char* out, long long records, long long length)
{
    FILE* f = startExport(out);
    if (!f)
        return 1;
    std::string text;
    for (long long r = 0; r < records; ++r) {
        text = "&lt;&lt;HKDevice: 0x" + std::to_string(r) + "&gt;, name:WH-1000XM5, manufacturer:Sony, serial:";
        text.resize(size_t(length), 'x');
        putHeadphoneRecord(f, text, {});
    }
    std::fputs("</HealthData>\n", f);
    const double mb = closed(f);
    std::printf("%s: %.1f MB, %lld records each with its own %lld-byte device text\n", out, mb, records, length);
    return mb < 0 ? 1 : 0;
}

int genMetadataNames(const char* out, long long records, long long length, bool marks)
{
    FILE* f = startExport(out);
    if (!f)
        return 1;
    std::string name = "A";
    if (marks) {
        while (name.size() + 2 <= size_t(length))
            name += "\xCC\x81";  // U+0301
    } else {
        name = "Headphones ";
        name.resize(size_t(length), 'h');
    }
    for (long long r = 0; r < records; ++r)
        putHeadphoneRecord(f, {}, name);
    std::fputs("</HealthData>\n", f);
    const double mb = closed(f);
    std::printf("%s: %.1f MB, %lld records named by one %zu-byte name%s\n", out, mb, records, name.size(),
                marks ? " of one character" : "");
    return mb < 0 ? 1 : 0;
}

// A file the reader refuses: the median time the refusal takes and what one costs in memory.
int refused(const char* path, int runs, const listening::ImportFailure& failure)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        (void)listening::parseHealthExport(QString::fromLocal8Bit(path));
        times.push_back(seconds(t0, Clock::now()));
    }
    std::printf("refused        %s  (median %.3f s of %d)\n", qPrintable(failure.message()), bench::median(times), runs);
    bench::printMemory("of one import", bench::measureMemory([&] { (void)listening::parseHealthExport(QString::fromLocal8Bit(path)); }));
    return 0;
}

const char* xmlDocument = nullptr;  // the archive's document, for the serial floor

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

uint64_t warm(const char* path)
{
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return 0;
    std::vector<char> buf(1 << 20);
    uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
        total += uint64_t(n);
    ::close(fd);
    return total;
}

void XMLCALL noStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL noEnd(void*, const XML_Char*) {}
void XMLCALL noEntity(void*, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {}
void XMLCALL noDoctype(void*, const XML_Char*, const XML_Char*, const XML_Char*, int) {}

// One pass of plain expat over the file; seconds, or a negative value when the document is broken.
double floorOnce(const char* path)
{
    const auto t0 = Clock::now();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, noStart, noEnd);
    XML_SetEntityDeclHandler(p, noEntity);
    XML_SetStartDoctypeDeclHandler(p, noDoctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    std::vector<char> chunk(65536);
    bool ok = true;
    for (ssize_t n; ok && (n = ::read(fd, chunk.data(), chunk.size())) > 0;)
        ok = XML_Parse(p, chunk.data(), int(n), 0) == XML_STATUS_OK;
    ok = ok && XML_Parse(p, nullptr, 0, 1) == XML_STATUS_OK;
    XML_ParserFree(p);
    ::close(fd);
    return ok ? seconds(t0, Clock::now()) : -1;
}

double floorXml(const char* path, int runs, uint64_t bytes)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double s = floorOnce(path);
        if (s < 0) {
            std::fprintf(stderr, "floor-xml: not a well-formed document\n");
            return -1;
        }
        times.push_back(s);
    }
    const double m = bench::median(times);
    std::printf("floor-xml  %8.1f MB/s  (median %.3f s of %d)\n", double(bytes) / 1e6 / m, m, runs);
    return m;
}

bool isZip(const char* path)
{
    char magic[2] = {};
    if (FILE* f = std::fopen(path, "rb")) {
        if (std::fread(magic, 1, 2, f) != 2)
            magic[0] = 0;
        std::fclose(f);
    }
    return magic[0] == 'P' && magic[1] == 'K';
}

// The archive's single entry (as `zip` writes it): raw inflate and CRC-32 into one 64 KiB buffer.
// Seconds, or negative on failure; `output` gets the uncompressed size.
double inflateOnce(const char* path, uint64_t& output)
{
    const auto t0 = Clock::now();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    listening::ExportFile file(fd);
    const uint64_t size = file.size();
    const listening::ListeningZIP::Directory dir = listening::ListeningZIP::findDirectory(file, size);
    file.seek(dir.offset);
    unsigned char h[46];
    if (file.read(reinterpret_cast<char*>(h), 46) != 46)
        return -1;
    std::string extra(size_t(h[30] | h[31] << 8), '\0');
    file.seek(dir.offset + 46 + size_t(h[28] | h[29] << 8));
    file.read(extra.data(), extra.size());
    const listening::ListeningZIP::Sizes sizes = listening::ListeningZIP::zip64Values(h, extra);
    unsigned char l[30];
    file.seek(sizes.offset);
    file.read(reinterpret_cast<char*>(l), 30);
    file.seek(sizes.offset + 30 + size_t(l[26] | l[27] << 8) + size_t(l[28] | l[29] << 8));
    z_stream z{};
    inflateInit2(&z, -15);
    std::vector<char> in(65536), out(65536);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t remaining = sizes.compressedSize;
    output = 0;
    int result = Z_OK;
    while (remaining > 0 && result != Z_STREAM_END) {
        const size_t n = file.read(in.data(), size_t(std::min<uint64_t>(remaining, in.size())));
        if (n == 0)
            break;
        remaining -= n;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            result = inflate(&z, Z_NO_FLUSH);
            const size_t produced = out.size() - z.avail_out;
            crc = crc32(crc, reinterpret_cast<Bytef*>(out.data()), uInt(produced));
            output += produced;
        } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END || crc != le32(h + 16))
        return -1;
    return seconds(t0, Clock::now());
}

int import(const char* path, int runs)
{
    const uint64_t bytes = warm(path);
    const bool zip = isZip(path);
    std::vector<double> times, floors, xmlFloors;
    size_t samples = 0;
    uint64_t xmlBytes = bytes;
    for (int i = 0; i < runs; ++i) {
        // Floor and import take turns, so a busy machine weighs on both alike.
        const double f = zip ? inflateOnce(path, xmlBytes) : floorOnce(path);
        if (f < 0) {
            std::fprintf(stderr, "floor: the file can't be read\n");
            return 1;
        }
        floors.push_back(f);
        if (zip && xmlDocument)
            xmlFloors.push_back(floorOnce(xmlDocument));
        const auto t0 = Clock::now();
        const listening::ImportResult r = listening::parseHealthExport(QString::fromLocal8Bit(path));
        times.push_back(seconds(t0, Clock::now()));
        if (!r.ok()) {
            if (r.failure->kind != listening::ImportFailure::Kind::import) {
                std::fprintf(stderr, "import failed: %s\n", qPrintable(r.failure->message()));
                return 1;
            }
            return refused(path, runs, *r.failure);
        }
        samples = r.samples.size();
    }
    const double m = bench::median(times), f = bench::median(floors);
    std::printf("import         %8.1f MB/s of XML  (median %.3f s of %d, %zu samples)\n", double(xmlBytes) / 1e6 / m, m,
                runs, samples);
    const auto memory = [&] {
        bench::printMemory("of one import", bench::measureMemory([&] { (void)listening::parseHealthExport(QString::fromLocal8Bit(path)); }));
    };
    if (!zip) {
        std::printf("floor-xml      %8.1f MB/s  (median %.3f s)\n", double(bytes) / 1e6 / f, f);
        std::printf("ratio          %.3f of the expat floor\n", f / m);
        memory();
        return 0;
    }
    std::printf("floor-inflate  %8.1f MB/s of XML  (median %.3f s; archive %.1f MB)\n", double(xmlBytes) / 1e6 / f, f,
                double(bytes) / 1e6);
    if (!xmlFloors.empty()) {
        const double x = bench::median(xmlFloors);
        const double serial = x + f;  // 1 / (1/parse + 1/inflate), as times
        std::printf("floor-xml      %8.1f MB/s  (median %.3f s)\nserial floor   %8.1f MB/s\nratio          %.3f of the serial floor\n",
                    double(xmlBytes) / 1e6 / x, x, double(xmlBytes) / 1e6 / serial, serial / m);
    }
    memory();
    return 0;
}

// The import and the report built from its samples (as the store's worker does, JSON included), beside
// the expat floor of the same document.
int report(const char* path, int runs)
{
    warm(path);
    std::vector<double> floors, times;
    size_t samples = 0;
    const auto toReport = [&] {
        listening::ImportResult r = listening::parseHealthExport(QString::fromLocal8Bit(path));
        if (!r.ok())
            return false;
        samples = r.samples.size();
        const listening::ListeningReport built =
            listening::ListeningReport::build(std::move(r.samples), QTimeZone("Asia/Shanghai"), Date{0});
        return built.encode().has_value();
    };
    for (int i = 0; i < runs; ++i) {
        floors.push_back(floorOnce(path));
        const auto t0 = Clock::now();
        if (!toReport()) {
            std::fprintf(stderr, "report: the import failed\n");
            return 1;
        }
        times.push_back(seconds(t0, Clock::now()));
    }
    const double f = bench::median(floors), m = bench::median(times);
    std::printf("to a report    %.3f s median of %d (%zu samples)\nfloor-xml      %.3f s\nratio          %.2f × the parse floor\n", m,
                runs, samples, f, m / f);
    bench::printMemory("of one import and report", bench::measureMemory(toReport));
    return 0;
}

// Writes IN as the single entry "apple_health_export/export.xml" of a ZIP, deflated at LEVEL (ZIP64 when
// sizes need it), streaming.
int zipFile(const char* in, const char* out, int level)
{
    FILE* src = std::fopen(in, "rb");
    FILE* dst = std::fopen(out, "wb");
    if (!src || !dst)
        return 1;
    const std::string name = "apple_health_export/export.xml";
    std::string local = "PK\x03\x04";
    auto put16 = [](std::string& s, uint64_t v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); };
    auto put32 = [&](std::string& s, uint64_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16 & 0xFFFF); };
    auto put64 = [&](std::string& s, uint64_t v) { put32(s, v & 0xFFFFFFFF); put32(s, v >> 32); };
    // Sizes follow in a data descriptor; the central directory holds them (always as ZIP64).
    put16(local, 45); put16(local, 0x0808); put16(local, 8); put32(local, 0x58210000);
    put32(local, 0); put32(local, 0); put32(local, 0); put16(local, name.size()); put16(local, 0);
    local += name;
    std::fwrite(local.data(), 1, local.size(), dst);
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<char> ib(1 << 20), ob(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t usize = 0, csize = 0;
    for (;;) {
        const size_t n = std::fread(ib.data(), 1, ib.size(), src);
        usize += n;
        crc = crc32(crc, reinterpret_cast<Bytef*>(ib.data()), uInt(n));
        z.next_in = reinterpret_cast<Bytef*>(ib.data());
        z.avail_in = uInt(n);
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        int r;
        do {
            z.next_out = reinterpret_cast<Bytef*>(ob.data());
            z.avail_out = uInt(ob.size());
            r = deflate(&z, flush);
            const size_t have = ob.size() - z.avail_out;
            std::fwrite(ob.data(), 1, have, dst);
            csize += have;
        } while (z.avail_out == 0);
        if (flush == Z_FINISH && r == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    std::string tail = "PK\x07\x08";
    put32(tail, crc); put64(tail, csize); put64(tail, usize);
    const uint64_t dirOffset = local.size() + csize + tail.size();
    std::string central = "PK\x01\x02";
    put16(central, 0x031E); put16(central, 45); put16(central, 0x0808); put16(central, 8); put32(central, 0x58210000);
    put32(central, crc); put32(central, 0xFFFFFFFF); put32(central, 0xFFFFFFFF); put16(central, name.size());
    put16(central, 28); put16(central, 0); put16(central, 0); put16(central, 0); put32(central, 0); put32(central, 0xFFFFFFFF);
    central += name;
    put16(central, 1); put16(central, 24); put64(central, usize); put64(central, csize); put64(central, 0);
    tail += central;
    const uint64_t recordOffset = dirOffset + central.size();
    tail += "PK\x06\x06"; put64(tail, 44); put16(tail, 45); put16(tail, 45); put32(tail, 0); put32(tail, 0);
    put64(tail, 1); put64(tail, 1); put64(tail, central.size()); put64(tail, dirOffset);
    tail += "PK\x06\x07"; put32(tail, 0); put64(tail, recordOffset); put32(tail, 1);
    tail += "PK\x05\x06"; put16(tail, 0); put16(tail, 0); put16(tail, 0xFFFF); put16(tail, 0xFFFF);
    put32(tail, 0xFFFFFFFF); put32(tail, 0xFFFFFFFF); put16(tail, 0);
    std::fwrite(tail.data(), 1, tail.size(), dst);
    std::fclose(src);
    std::fclose(dst);
    std::printf("%s: %.1f MB of XML in %.1f MB\n", out, double(usize) / 1e6, double(csize) / 1e6);
    return 0;
}

const char* const usage =
    "usage: listening-bench COMMAND ARGUMENTS\n"
    "  gen OUT.xml MB [SEED [SHARE]]  a seeded synthetic export of about MB megabytes (SHARE: headphone share)\n"
    "  gen-names OUT.xml COUNT     COUNT elements with distinct element and attribute names\n"
    "  gen-defaults OUT.xml ELEMENTS ATTRIBUTES LENGTH [TAGS]  declared attribute defaults, then TAGS empty elements\n"
    "  gen-enumeration OUT.xml MB  an internal subset of one enumerated type of MB megabytes\n"
    "  gen-name-default OUT.xml LENGTH RECORDS  RECORDS records given a LENGTH-byte headphone name by default\n"
    "  gen-record-defaults OUT.xml RECORDS [LENGTH]  compact records taking defaults, or overriding one of LENGTH bytes\n"
    "  gen-nested-names OUT.xml DEPTH LENGTH [utf-16]  DEPTH nested elements of one LENGTH-character name\n"
    "  gen-attributes OUT.xml COUNT  one start tag of COUNT distinct attributes\n"
    "  gen-device-texts OUT.xml RECORDS LENGTH  RECORDS records, each with its own LENGTH-byte device text\n"
    "  gen-metadata-names OUT.xml RECORDS LENGTH [marks]  RECORDS records named by one LENGTH-byte name\n"
    "  report FILE [RUNS]          the import through to the report\n"
    "  floor-xml FILE [RUNS]       expat with empty handlers\n"
    "  zip IN.xml OUT.zip [LEVEL]  the document as the one entry of a ZIP64 archive\n"
    "  floor-inflate FILE.zip      raw inflate and CRC-32 of that entry\n"
    "  build [RUNS]                the daily summaries of 750,000 made-up samples\n"
    "  cancel FILE [RUNS [MS]]     how long the import takes to return when stopped after MS ms\n"
    "  import FILE [RUNS [DOC]]    the real import beside the floor\n";

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> operands = toolargs::parse(argc, argv, {}, usage, 6);
    QCoreApplication app(argc, argv);
    const std::string command = operands.empty() ? std::string() : operands[0];
    const auto has = [&](const char* name, std::size_t count) { return command == name && operands.size() >= count; };
    const char* const file = operands.size() > 1 ? operands[1].c_str() : "";
    if (has("gen", 3))
        return gen(file, toolargs::numberOperand(operands, 2, 0.0, 0.0, usage),
                   unsigned(toolargs::numberOperand(operands, 3, 1, 0, usage)),
                   toolargs::numberOperand(operands, 4, 0.03, 0.0, usage));
    if (has("gen-names", 3))
        return genNames(file, toolargs::numberOperand(operands, 2, 0, 1, usage));
    if (has("gen-defaults", 5))
        return genDefaults(file, toolargs::numberOperand(operands, 2, 0, 1, usage),
                           toolargs::numberOperand(operands, 3, 0, 1, usage),
                           toolargs::numberOperand(operands, 4, 0, 0, usage),
                           toolargs::numberOperand(operands, 5, 0, 0, usage));
    if (has("gen-enumeration", 3))
        return genEnumeration(file, toolargs::numberOperand(operands, 2, 0.0, 0.0, usage));
    if (has("gen-name-default", 4))
        return genNameDefault(file, toolargs::numberOperand(operands, 2, 0, 0, usage),
                              toolargs::numberOperand(operands, 3, 0, 0, usage));
    if (has("gen-record-defaults", 3))
        return genRecordDefaults(file, toolargs::numberOperand(operands, 2, 0, 0, usage),
                                 toolargs::numberOperand(operands, 3, 0, 0, usage));
    const auto count = [&](std::size_t index, int minimum) {
        return toolargs::numberOperand(operands, index, 0, minimum, usage);
    };
    const auto word = [&](std::size_t index, const char* text) { return operands.size() > index && operands[index] == text; };
    if (has("gen-nested-names", 4))
        return genNestedNames(file, count(2, 0), count(3, 1), word(4, "utf-16"));
    if (has("gen-attributes", 3))
        return genAttributes(file, count(2, 0));
    if (has("gen-device-texts", 4))
        return genDeviceTexts(file, count(2, 0), count(3, 64));
    if (has("gen-metadata-names", 4))
        return genMetadataNames(file, count(2, 0), count(3, 1), word(4, "marks"));
    if (has("zip", 3))
        return zipFile(file, operands[2].c_str(), toolargs::numberOperand(operands, 3, 6, -1, usage));
    const int runs = toolargs::numberOperand(operands, command == "build" ? 1 : 2, 5, 1, usage);
    if (has("floor-xml", 2)) {
        const uint64_t bytes = warm(file);
        return floorXml(file, runs, bytes) > 0 ? 0 : 1;
    }
    if (has("import", 2)) {
        if (operands.size() > 3)
            xmlDocument = operands[3].c_str();
        return import(file, runs);
    }
    if (has("report", 2))
        return report(file, runs);
    if (has("cancel", 2)) {
        // Stops the import after the delay and times how long it takes to return.
        const int delay = toolargs::numberOperand(operands, 3, 300, 0, usage);
        warm(file);
        std::vector<double> latencies;
        int before = 0;
        for (int i = 0; i < runs; ++i) {
            std::stop_source source;
            Clock::time_point stopped, returned;
            std::thread worker([&] {
                listening::parseHealthExport(QString::fromLocal8Bit(file), source.get_token());
                returned = Clock::now();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            stopped = Clock::now();
            source.request_stop();
            worker.join();
            if (returned < stopped)
                ++before;
            else
                latencies.push_back(seconds(stopped, returned) * 1000);
        }
        if (latencies.empty())
            std::printf("cancel         the import returned before the stop in all %d runs\n", runs);
        else
            std::printf("cancel         %.2f ms median, %.2f ms worst (of %zu; %d returned before the stop)\n",
                        bench::median(latencies), *std::max_element(latencies.begin(), latencies.end()),
                        latencies.size(), before);
        return 0;
    }
    if (has("build", 1)) {
        // 750,000 samples over about four years, three headphones, in shuffled order.
        std::mt19937_64 rng(7);
        std::vector<listening::ListeningSample> samples;
        const QString names[] = {QStringLiteral("AirPods Pro 2 (Lightning)"), QStringLiteral("WH-1000XM5"),
                                 QStringLiteral("airpods pro 2 (lightning)")};
        double t = 600000000;
        for (int i = 0; i < 750000; ++i) {
            t += double(rng() % 300);
            const double span = 60 + double(rng() % 1800);
            samples.push_back({Date{t}, Date{t + span}, 55 + double(rng() % 350) / 10, names[rng() % 3]});
        }
        std::shuffle(samples.begin(), samples.end(), rng);
        std::vector<double> times, cpu;
        for (int i = 0; i < runs; ++i) {
            const double c0 = bench::processCpuMs();
            const auto t0 = Clock::now();
            const listening::ListeningReport r =
                listening::ListeningReport::build(samples, QTimeZone("Asia/Shanghai"), Date{0});
            times.push_back(seconds(t0, Clock::now()));
            cpu.push_back((bench::processCpuMs() - c0) / 1e3);
            if (r.devices.size() != 2)
                return 1;
        }
        std::printf("build          %.3f s median for 750,000 samples (%.3f s of CPU)\n", bench::median(times), bench::median(cpu));
        return 0;
    }
    if (has("floor-inflate", 2)) {
        warm(file);
        std::vector<double> times;
        uint64_t out = 0;
        for (int i = 0; i < runs; ++i)
            times.push_back(inflateOnce(file, out));
        const double m = bench::median(times);
        if (m < 0)
            return 1;
        std::printf("floor-inflate  %8.1f MB/s of XML  (median %.3f s of %d)\n", double(out) / 1e6 / m, m, runs);
        return 0;
    }
    toolargs::refuse(command.empty() ? "name a command" : "no command " + command + " with these operands", usage);
}
