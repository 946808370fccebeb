#pragma once
#include "listening/ListeningSample.h"
#include "platform/xml/ExpatParser.h"

#include <QSet>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>

namespace listening {

// Reads a Health export's XML document as it streams in and keeps only the headphone exposure records.
// Lives for one import. feed() and finish() throw ListeningImportError or Cancelled.
class ListeningXML : private platform::xml::XmlHandler {
public:
    struct Limits {
        uint64_t maxBytes = 12884901888ull;     // 12 GiB fed in total
        int64_t maxUnconsumed = 8388608;        // bytes the parser may hold back after a chunk
        int maxDepth = 96;
        size_t maxSamples = 750000;
        double maxSpan = 2678400;               // seconds; longer records are skipped
        // What the parser keeps to the end (names, attribute declarations, the internal subset and open
        // tags) and the attribute declarations of one element: the XML parser's own bounds.
        size_t maxKeptMemory = platform::xml::ExpatParser::Options{}.maxKeptMemory;
        size_t maxDeclaredAttributes = platform::xml::ExpatParser::Options{}.maxDeclaredAttributes;
        size_t maxAttributes = platform::xml::ExpatParser::Options{}.maxAttributes;  // of one start tag
        // A "device" text or a MetadataEntry value longer than this names no headphone, unread (a real
        // device text is some 200 bytes, with a name of at most 1,024).
        size_t maxNameText = 4096;
        // The distinct headphone names the samples share, each counted by nameCost.
        size_t maxNameMemory = size_t(4) << 20;
    };
    // What one distinct headphone name of `length` UTF-16 characters is counted as: its text and entry.
    static constexpr size_t nameCost(size_t length) { return 2 * length + 96; }

    explicit ListeningXML(std::stop_token stop = {}) : ListeningXML(Limits{}, std::move(stop)) {}
    ListeningXML(const Limits& limits, std::stop_token stop);

    void feed(const char* data, size_t length);
    // Ends the document and hands over the samples in document order.
    std::vector<ListeningSample> finish();

    const Limits& limits() const { return limits_; }
    uint64_t bytesRead() const { return bytesRead_; }

private:
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    [[noreturn]] void throwFailure();
    void fail(ListeningImportError error);
    void startRecord(const char** attributes);
    // A few device texts and metadata values stand behind thousands of records: the name each gives is
    // worked out once. Looked up by the attribute's text as it stands, without a copy.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using NameCache = std::unordered_map<std::string, std::optional<QString>, TextHash, std::equal_to<>>;
    std::optional<QString> nameFrom(NameCache& cache, const char* text,
                                    std::optional<QString> (*nameOf)(const std::optional<QString>&));
    // The one copy of `name` all samples share.
    std::optional<QString> shared(std::optional<QString> name);

    Limits limits_;
    std::stop_token stop_;
    platform::xml::ExpatParser parser_;
    int depth_ = 0;
    uint64_t bytesRead_ = 0;
    std::optional<ListeningImportError> failure_;
    std::optional<ListeningSample> current_;
    std::vector<ListeningSample> samples_;
    NameCache deviceNames_;
    NameCache metadataNames_;
    QSet<QString> names_;
    size_t nameMemory_ = 0;
};

}  // namespace listening
