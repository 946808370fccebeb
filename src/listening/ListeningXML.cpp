/*
 * Streams a Health export's XML through an Expat parser and keeps headphone audio exposure records
 * as samples. feed() checks cancellation and the byte limits for each chunk, and finish() ends the
 * parse and hands the samples over. The element callbacks track depth: the root must be
 * HealthData, a matching Record at depth two becomes the current sample, a MetadataEntry inside it
 * may name the headphones, and the record's end tag stores it. The first error a callback raises
 * stops the parser and is rethrown ahead of the parser's own refusal.
 */
#include "listening/ListeningXML.h"

#include "listening/Cancellation.h"
#include "listening/HeadphoneNames.h"
#include "listening/HealthValues.h"

#include <cstring>

namespace listening {

namespace {

using Refusal = platform::xml::ExpatParser::Refusal;

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const char* attribute(const char** atts, const char* name)
{
    // Expat passes attributes as name and value pairs ended by a null name; the first pair with
    // the name wins.
    for (const char** a = atts; *a; a += 2) {
        if (same(a[0], name))
            return a[1];
    }
    return nullptr;
}

bool acceptedUnit(const char* unit)
{
    return same(unit, "dBASPL") || same(unit, "dB") || same(unit, "dBA") || same(unit, "dB(A)");
}

// Bounds each name cache; once it is full, new texts are still named but no longer remembered.
constexpr size_t nameCacheCap = 1024;

}  // namespace

ListeningXML::ListeningXML(const Limits& limits, std::stop_token stop)
    : limits_(limits), stop_(std::move(stop)),
      parser_(*this, {.maxKeptMemory = limits.maxKeptMemory,
                      .maxDeclaredAttributes = limits.maxDeclaredAttributes,
                      .maxAttributes = limits.maxAttributes})
{
    // A parser that did not come up valid is reported as too large, not as invalid.
    if (!parser_.valid())
        throw ListeningImportError::tooLarge;
}

void ListeningXML::fail(ListeningImportError error)
{
    // Only the first error is kept, so throwFailure reports the cause rather than a later one.
    if (!failure_)
        failure_ = error;
    parser_.stop();
}

void ListeningXML::throwFailure()
{
    // An error from a callback wins; otherwise the four limit refusals mean tooLarge, and any
    // other refusal or parse error means invalid.
    if (failure_)
        throw *failure_;
    switch (parser_.refusal()) {
    case Refusal::tooMuchKept:
    case Refusal::tooManyDeclaredAttributes:
    case Refusal::tooMuchDefaulting:
    case Refusal::tooManyAttributes:
        throw ListeningImportError::tooLarge;
    default:
        throw ListeningImportError::invalid;
    }
}

void ListeningXML::feed(const char* data, size_t length)
{
    throwIfCancelled(stop_);
    // The count covers every chunk so far, so the limit bounds the whole input: with maxBytes 100,
    // chunks of 60 and 50 fail on the second.
    bytesRead_ += length;
    if (bytesRead_ > limits_.maxBytes)
        throw ListeningImportError::tooLarge;
    if (!parser_.parse(data, length, false))
        throwFailure();
    // Bytes given but not yet consumed stay buffered in the parser; this stops one unfinished
    // piece from growing that buffer without limit.
    const int64_t unconsumed = static_cast<int64_t>(bytesRead_) - parser_.consumedBytes();
    if (unconsumed >= limits_.maxUnconsumed)
        throw ListeningImportError::tooLarge;
}

std::vector<ListeningSample> ListeningXML::finish()
{
    throwIfCancelled(stop_);
    if (!parser_.finish())
        throwFailure();
    return std::move(samples_);
}

void ListeningXML::startElement(const char* name, const char** atts)
{
    // Depth rises for every element, refused ones included, so each decrement in endElement stays
    // matched.
    ++depth_;
    if (depth_ == 1) {
        if (!same(name, "HealthData"))
            fail(ListeningImportError::invalid);
        return;
    }
    if (depth_ > limits_.maxDepth) {
        fail(ListeningImportError::invalid);
        return;
    }
    if (depth_ == 2) {
        if (same(name, "Record"))
            startRecord(atts);
        return;
    }
    // Metadata names the sample only when its device attribute gave no name, and only the first
    // matching entry counts.
    if (depth_ == 3 && current_ && !current_->headphones && same(name, "MetadataEntry")) {
        const char* key = attribute(atts, "key");
        if (key && (same(key, "HKDeviceName") || same(key, "HKHeadphoneName") ||
                    same(key, "HKAudioExposureDeviceName"))) {
            if (const char* value = attribute(atts, "value"))
                current_->headphones = nameFrom(metadataNames_, value, cleanHeadphoneName);
        }
    }
}

void ListeningXML::startRecord(const char** atts)
{
    // Most records are of other kinds: look at the type before anything else.
    const char* type = attribute(atts, "type");
    if (!type || !same(type, "HKQuantityTypeIdentifierHeadphoneAudioExposure"))
        return;
    // The rest in one pass over the attributes; the first of each name counts.
    const char *startText = nullptr, *endText = nullptr, *unit = nullptr, *valueText = nullptr, *device = nullptr;
    for (const char** a = atts; *a; a += 2) {
        const auto take = [a](const char*& slot, const char* name) {
            if (!slot && same(a[0], name))
                slot = a[1];
        };
        // Switching on the first letter skips most attribute names cheaply; take() still compares
        // the full name.
        switch (a[0][0]) {
        case 's': take(startText, "startDate"); break;
        case 'e': take(endText, "endDate"); break;
        case 'u': take(unit, "unit"); break;
        case 'v': take(valueText, "value"); break;
        case 'd': take(device, "device"); break;
        default: break;
        }
    }
    if (!startText || !endText)
        return;
    const std::optional<Date> start = parseHealthDate(startText);
    const std::optional<Date> end = parseHealthDate(endText);
    // A record with a missing or unparsable date, an end not after its start, or a span over
    // maxSpan is dropped without failing the import.
    if (!start || !end || !(*end > *start) || *end - *start > limits_.maxSpan)
        return;

    ListeningSample sample{*start, *end, std::nullopt, std::nullopt};
    // A level needs a value in an accepted unit and a whole number from -30 to 180; otherwise the
    // sample is still kept, without a level.
    if (valueText && acceptedUnit(unit ? unit : "")) {
        const std::optional<double> value = parseWholeNumber(valueText);
        if (value && *value >= -30 && *value <= 180)
            sample.decibels = *value;
    }
    if (device)
        sample.headphones = nameFrom(deviceNames_, device, headphoneNameFromDevice);
    // It is stored only at the record's end tag.
    current_ = std::move(sample);
}

std::optional<QString> ListeningXML::nameFrom(NameCache& cache, const char* text,
                                              std::optional<QString> (*nameOf)(const std::optional<QString>&))
{
    // Texts longer than maxNameText give no name and are not cached; strnlen stops looking one
    // byte past the limit.
    if (::strnlen(text, limits_.maxNameText + 1) > limits_.maxNameText)
        return std::nullopt;
    const std::string_view key(text);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    // Results are cached by raw text, including texts that give no name, so each text is cleaned
    // once while the cache has room.
    std::optional<QString> name = shared(nameOf(QString::fromUtf8(text)));
    if (cache.size() < nameCacheCap)
        cache.emplace(std::string(key), name);
    return name;
}

std::optional<QString> ListeningXML::shared(std::optional<QString> name)
{
    if (!name)
        return name;
    if (const auto it = names_.constFind(*name); it != names_.cend())
        return *it;
    const size_t cost = nameCost(size_t(name->size()));
    // Compared as the room left, which cannot wrap because nameMemory_ never exceeds
    // maxNameMemory; a name seen before is not charged again.
    if (cost > limits_.maxNameMemory - nameMemory_) {
        fail(ListeningImportError::tooLarge);
        return std::nullopt;
    }
    nameMemory_ += cost;
    names_.insert(*name);
    return name;
}

void ListeningXML::endElement(const char*)
{
    // Only a Record that started a sample sets current_; other depth-two elements store nothing.
    if (depth_ == 2 && current_) {
        // The maxSamples-th sample still fits; the next one fails the import as too large.
        if (samples_.size() >= limits_.maxSamples) {
            current_.reset();
            fail(ListeningImportError::tooLarge);
            // Depth is still lowered here so the count stays matched.
            --depth_;
            return;
        }
        samples_.push_back(std::move(*current_));
        current_.reset();
    }
    --depth_;
}

}  // namespace listening
