// listening-bench: measures the Health-export import against what expat alone can do.
//   gen OUT.xml MB [SEED]     writes a seeded synthetic export of about MB megabytes
//   floor-xml FILE [RUNS]     expat with empty handlers, same chunks and settings as the reader
//   import FILE [RUNS]        the real import (plain XML or ZIP); also runs the floor and prints the ratio
// Sizes are MB = 10^6 bytes. Medians over RUNS (default 5) after one warm-up read of the file.
#include "listening/HealthExport.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <expat.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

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
    return std::to_string(y) + "-" + two(int(m)) + "-" + two(int(d)) + " " + two(int(rest / 3600)) + ":" +
           two(int(rest / 60 % 60)) + ":" + two(int(rest % 60)) + " " + zone;
}

int gen(const char* out, double mb, unsigned seed)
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
        const bool headphone = unit(rng) < 0.03;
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
    const double m = median(times);
    std::printf("floor-xml  %8.1f MB/s  (median %.3f s of %d)\n", double(bytes) / 1e6 / m, m, runs);
    return m;
}

int import(const char* path, int runs)
{
    uint64_t bytes = warm(path);
    std::vector<double> times;
    size_t samples = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const listening::ImportResult r = listening::parseHealthExport(QString::fromLocal8Bit(path));
        times.push_back(seconds(t0, Clock::now()));
        if (!r.ok()) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(r.failure->message()));
            return 1;
        }
        samples = r.samples.size();
    }
    char magic[2] = {};
    if (FILE* f = std::fopen(path, "rb")) {
        if (std::fread(magic, 1, 2, f) != 2)
            magic[0] = 0;
        std::fclose(f);
    }
    const bool zip = magic[0] == 'P' && magic[1] == 'K';
    const double m = median(times);
    if (zip) {
        std::printf("import     %8.1f MB/s of archive  (median %.3f s of %d, %zu samples)\n", double(bytes) / 1e6 / m, m,
                    runs, samples);
        return 0;
    }
    std::printf("import     %8.1f MB/s  (median %.3f s of %d, %zu samples)\n", double(bytes) / 1e6 / m, m, runs, samples);
    const double f = floorXml(path, runs, bytes);
    if (f > 0)
        std::printf("ratio      %.3f of the expat floor\n", f / m);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "gen") == 0)
        return gen(argv[2], std::atof(argv[3]), argc > 4 ? unsigned(std::atoi(argv[4])) : 1u);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (argc >= 3 && std::strcmp(argv[1], "floor-xml") == 0) {
        const uint64_t bytes = warm(argv[2]);
        return floorXml(argv[2], runs, bytes) > 0 ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "import") == 0)
        return import(argv[2], runs);
    std::fprintf(stderr, "usage: listening-bench gen OUT MB [SEED] | floor-xml FILE [RUNS] | import FILE [RUNS]\n");
    return 2;
}
