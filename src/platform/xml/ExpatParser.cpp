/*
 * Wraps expat as a streaming parser that meters what a document makes expat keep and do, refusing
 * the document once a cap is passed. parse() first lets the start tag watch cut the input before a
 * tag with too many attributes, then feeds expat in slices; expat calls back into Callbacks, which
 * update depth, names, declarations and defaulting and forward start, end and text to the handler.
 * Every charge goes through spend() and every refusal through refuse() and stop(), so the first
 * refusal recorded is the one kept. After a stop, no callback hands anything to the handler.
 */
#include "platform/xml/ExpatParser.h"

#include <algorithm>
#include <cstring>
#include <expat.h>

namespace platform::xml {

namespace {
XML_Parser P(void* p) { return static_cast<XML_Parser>(p); }

// Multiply-xor over exactly `n` bytes; insertion and regrowth in noteName both use it, so the two
// must stay the same.
uint32_t hashName(const char* s, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    return h;
}
// Marks a free slot in slots_; noteName keeps the name count below half of this, so no real index
// can equal it.
constexpr uint32_t emptySlot = UINT32_MAX;
// expat takes an int length, so input goes to it in slices; until the document element begins, in small
// ones, so that an internal subset's charge is checked while it streams in and not only once it ends.
constexpr size_t bodySlice = size_t(1) << 30;
constexpr size_t prologSlice = 65536;
}  // namespace

struct ExpatParser::Callbacks {
    static ExpatParser& self(void* data) { return *static_cast<ExpatParser*>(data); }

    // begun_ and depth_ change before the stopped check so that end() always undoes this tag's
    // depth. The checks run in order: open tag cost, element name, attribute names, defaulting.
    // Any failure returns without calling the handler.
    static void start(void* data, const XML_Char* name, const XML_Char** atts)
    {
        ExpatParser& p = self(data);
        p.begun_ = true;
        ++p.depth_;
        if (p.stopped_)
            return;
        const size_t length = std::strlen(name);
        if (!p.noteOpenTag(name, length))
            return;
        const uint32_t element = p.noteElementName(name, length);
        if (element == refused)
            return;
        if (atts) {
            // atts holds name, value pairs, so the step is two and only names are noted.
            for (const XML_Char** a = atts; *a; a += 2) {
                if (!p.noteAttributeName(*a))
                    return;
            }
        }
        if (!p.noteDefaulting(element, atts))
            return;
        p.handler_.startElement(name, atts);
    }
    static void end(void* data, const XML_Char* name)
    {
        ExpatParser& p = self(data);
        --p.depth_;
        if (!p.stopped_)
            p.handler_.endElement(name);
    }
    static void text(void* data, const XML_Char* s, int len)
    {
        ExpatParser& p = self(data);
        if (!p.stopped_)
            p.handler_.characters(s, len);
    }
    static void entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*)
    {
        self(data).refuse(Refusal::entityDeclaration);
    }
    static void doctype(void* data, const XML_Char*, const XML_Char* sysid, const XML_Char* pubid, int)
    {
        ExpatParser& p = self(data);
        // An external identifier refuses the document; otherwise the position is remembered so
        // parse() and doctypeEnd can charge the subset's bytes as they pass.
        if (sysid || pubid)
            p.refuse(Refusal::externalDoctype);
        else
            p.subsetFrom_ = p.position();
    }
    static void doctypeEnd(void* data)
    {
        ExpatParser& p = self(data);
        if (!p.stopped_)
            p.chargeSubset();
        // Reset so parse() stops charging subset bytes once the document type ends.
        p.subsetFrom_ = -1;
    }
    static void attlistDecl(void* data, const XML_Char* element, const XML_Char* attribute,
                            const XML_Char*, const XML_Char* defaultValue, int)
    {
        ExpatParser& p = self(data);
        if (!p.stopped_)
            p.noteAttributeDeclaration(element, attribute, defaultValue);
    }
};

ExpatParser::ExpatParser(XmlHandler& handler, Options options)
    : handler_(handler), options_(options), startTags_(options.maxAttributes)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    // parser_ stays null, so valid() is false and parse() returns false.
    if (!parser)
        return;
    parser_ = parser;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Callbacks::start, &Callbacks::end);
    if (options_.wantText)
        XML_SetCharacterDataHandler(parser, &Callbacks::text);
    XML_SetEntityDeclHandler(parser, &Callbacks::entity);
    XML_SetStartDoctypeDeclHandler(parser, &Callbacks::doctype);
    XML_SetEndDoctypeDeclHandler(parser, &Callbacks::doctypeEnd);
    // No element declaration handler: with one, expat would build and keep each declaration's
    // content model and every name in it, some 30 bytes for each byte of the declaration.
    XML_SetAttlistDeclHandler(parser, &Callbacks::attlistDecl);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Both tables start with 64 slots and only ever double, which keeps their sizes powers of two
    // for the masks.
    slots_.assign(64, emptySlot);
    knownAttributes_.assign(64, nullptr);
}

ExpatParser::~ExpatParser()
{
    if (parser_)
        XML_ParserFree(P(parser_));
}

bool ExpatParser::parse(const char* data, size_t length, bool final)
{
    if (!parser_ || stopped_)
        return false;
    // follow() returns how many bytes may reach expat; fewer than `length` means the bytes from
    // the too-large tag on are held back.
    const size_t allowed = startTags_.follow(data, length);
    const bool tooManyAttributes = allowed < length;
    if (tooManyAttributes) {
        length = allowed;
        // Without this, expat would treat the cut as the document's end and fail with its own
        // error before the refusal could be recorded.
        final = false;
    }
    do {
        // Before the document element, 64 KiB slices let the subset be charged as it streams;
        // afterwards 1 GiB slices still fit the int length expat takes.
        const size_t most = begun_ ? bodySlice : prologSlice;
        const size_t n = length < most ? length : most;
        length -= n;
        const bool last = final && length == 0;
        const bool parsed = XML_Parse(P(parser_), data, static_cast<int>(n), last) == XML_STATUS_OK;
        // Called after every slice so consumedBytes() stays current, even when parsing fails.
        position();
        if (!parsed) {
            stopped_ = true;
            return false;
        }
        // While inside the subset, each slice charges only the bytes read since the last charge; a
        // 200 KB subset fed in 64 KiB slices is charged in four steps.
        if (subsetFrom_ >= 0 && !chargeSubset())
            return false;
        data += n;
    } while (length > 0);
    // Recorded only after the allowed prefix has been parsed, so the tags before the cut still
    // reach the handler.
    if (tooManyAttributes)
        refuse(Refusal::tooManyAttributes);
    return !stopped_;
}

void ExpatParser::stop()
{
    if (stopped_ || !parser_)
        return;
    stopped_ = true;
    XML_StopParser(P(parser_), XML_FALSE);
}

void ExpatParser::refuse(Refusal why)
{
    if (refusal_ == Refusal::none && !stopped_)
        refusal_ = why;
    stop();
}

bool ExpatParser::spend(size_t cost)
{
    // Written as a subtraction so the sum cannot overflow; keptMemory_ never exceeds the cap, so
    // the subtraction cannot wrap. With 100 bytes left, a name costing 192 is refused.
    if (cost > options_.maxKeptMemory - keptMemory_) {
        refuse(Refusal::tooMuchKept);
        return false;
    }
    keptMemory_ += cost;
    return true;
}

uint32_t ExpatParser::noteName(const char* name) { return noteName(name, std::strlen(name)); }

uint32_t ExpatParser::noteName(const char* name, size_t n)
{
    const uint32_t mask = static_cast<uint32_t>(slots_.size() - 1);
    uint32_t i = hashName(name, n) & mask;
    // Linear probing. The table is never more than half full, so the probe always reaches a free
    // slot.
    while (slots_[i] != emptySlot) {
        const std::string& known = names_[slots_[i]];
        if (known.size() == n && std::memcmp(known.data(), name, n) == 0)
            return slots_[i];
        i = (i + 1) & mask;
    }
    // Keeps every index below emptySlot and `refused`.
    if (names_.size() >= emptySlot / 2) {
        refuse(Refusal::tooMuchKept);
        return refused;
    }
    if (!spend(nameCost(n)))
        return refused;
    const uint32_t index = static_cast<uint32_t>(names_.size());
    slots_[i] = index;
    names_.emplace_back(name, n);
    // Runs parallel to names_; 0 means the name has no attribute declarations yet.
    declaredAt_.push_back(0);
    // Grows when more than half full: the 33rd name in 64 slots makes 128, and every name is
    // rehashed into them.
    if (names_.size() * 2 > slots_.size()) {
        std::vector<uint32_t> grown(slots_.size() * 2, emptySlot);
        const uint32_t m = static_cast<uint32_t>(grown.size() - 1);
        for (uint32_t k = 0; k < names_.size(); ++k) {
            uint32_t j = hashName(names_[k].data(), names_[k].size()) & m;
            while (grown[j] != emptySlot)
                j = (j + 1) & m;
            grown[j] = k;
        }
        slots_.swap(grown);
    }
    return index;
}

uint32_t ExpatParser::noteElementName(const char* name, size_t n)
{
    // A hit among the last two elements skips hashing and the table.
    for (const RecentElement& recent : recentElements_)
        if (recent.name.size() == n && std::memcmp(recent.name.data(), name, n) == 0)
            return recent.index;
    const uint32_t index = noteName(name, n);
    if (index == refused)
        return refused;
    // The entry in slot 0 moves to slot 1 (a swap, not a copy), and the new name takes slot 0.
    recentElements_[1].name.swap(recentElements_[0].name);
    recentElements_[1].index = recentElements_[0].index;
    recentElements_[0].name.assign(name, n);
    recentElements_[0].index = index;
    return index;
}

bool ExpatParser::noteAttributeName(const char* name)
{
    const auto slotOf = [](const char* p, size_t mask) {
        // Hashes the pointer value, not the text; this works because expat hands out one copy per
        // attribute name.
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    };
    size_t mask = knownAttributes_.size() - 1;
    size_t i = slotOf(name, mask);
    while (knownAttributes_[i]) {
        if (knownAttributes_[i] == name)
            return true;
        i = (i + 1) & mask;
    }
    // An address not seen before is checked by its text, so a name is charged only the first time
    // its text appears.
    if (noteName(name) == refused)
        return false;
    // Each address stands for one distinct name, so the count of these is bounded like the names.
    knownAttributes_[i] = name;
    // Uses the same more-than-half-full growth rule as slots_.
    if (++knownAttributeCount_ * 2 > knownAttributes_.size()) {
        std::vector<const char*> grown(knownAttributes_.size() * 2, nullptr);
        mask = grown.size() - 1;
        for (const char* known : knownAttributes_) {
            if (!known)
                continue;
            size_t j = slotOf(known, mask);
            while (grown[j])
                j = (j + 1) & mask;
            grown[j] = known;
        }
        knownAttributes_.swap(grown);
    }
    return true;
}

bool ExpatParser::noteAttributeDeclaration(const char* element, const char* attribute, const char* defaultValue)
{
    // expat keeps every declaration, a repeated one too, and walks them all at each start tag of the
    // element; a declaration with a default is first compared with each one before it.
    const size_t defaultLength = defaultValue ? std::strlen(defaultValue) : 0;
    // Every declaration is charged, a repeated one too, matching what expat keeps.
    if (noteName(attribute) == refused || !spend(declarationCost(defaultLength)))
        return false;
    const uint32_t index = noteName(element);
    if (index == refused)
        return false;
    if (declaredAt_[index] == 0) {
        declared_.push_back(0);
        // Stores the index plus one, so that 0 can mean "none".
        declaredAt_[index] = static_cast<uint32_t>(declared_.size());
    }
    uint32_t& declared = declared_[declaredAt_[index] - 1];
    if (declared >= options_.maxDeclaredAttributes) {
        refuse(Refusal::tooManyDeclaredAttributes);
        return false;
    }
    ++declared;
    return true;
}

bool ExpatParser::noteDefaulting(uint32_t element, const char** attributes)
{
    if (declaredAt_[element] == 0)
        return true;
    // expat walks every declaration of the element, and what the owner does with a default it hands
    // over may take time that follows its length; a default the tag overrides is never handed over.
    defaulting_ += declared_[declaredAt_[element] - 1];
    const int specified = XML_GetSpecifiedAttributeCount(P(parser_));
    if (attributes && specified >= 0) {
        for (const XML_Char** a = attributes + specified; *a; a += 2)
            defaulting_ += std::strlen(a[1]);
    }
    // The start of this tag, which expat always knows inside a handler.
    const uint64_t before = static_cast<uint64_t>(position());
    // A tag starting at byte 1000 allows a running total of 8 × 1000 + 65536 = 73536.
    if (defaulting_ > before * defaultingPerByte + defaultingAllowance) {
        refuse(Refusal::tooMuchDefaulting);
        return false;
    }
    return true;
}

bool ExpatParser::noteOpenTag(const char* name, size_t nameLength)
{
    // A name's raw bytes take at most twice its UTF-8 bytes (an ASCII name in UTF-16), so most tags are
    // known to cost no more than the dearest without looking at their name.
    const bool wide = startTags_.wide();
    // Fast path: the tag is no deeper than any before, and even with its raw size doubled its name
    // costs no more than the dearest name already charged.
    if (depth_ <= deepest_ && openTagCost(nameLength, wide ? 2 * nameLength : nameLength) <= dearestTag_)
        return true;
    size_t raw = nameLength;
    if (wide) {
        // Two bytes for each UTF-8 sequence, four for one of four bytes (a surrogate pair).
        raw = 0;
        for (size_t i = 0; i < nameLength; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            // Each lead byte counts two bytes, and a four-byte lead counts two more: "ab" gives 4,
            // and one four-byte character gives 4.
            raw += (c & 0xC0) != 0x80 ? 2 : 0;
            raw += c >= 0xF0 ? 2 : 0;
        }
    }
    // What is already charged, so that spend() below pays only the growth of deepest × dearest.
    // Example: depth 3 × 200 bytes = 600 charged; depth 4 raises it to 800, and 200 more is spent.
    const size_t before = size_t(deepest_) * dearestTag_;
    deepest_ = std::max(deepest_, depth_);
    dearestTag_ = std::max(dearestTag_, openTagCost(nameLength, raw));
    // Tests the product against the cap by division, so deepest × dearest is never computed when
    // it could overflow.
    if (dearestTag_ > options_.maxKeptMemory || deepest_ > options_.maxKeptMemory / dearestTag_) {
        refuse(Refusal::tooMuchKept);
        return false;
    }
    return spend(deepest_ * dearestTag_ - before);
}

bool ExpatParser::chargeSubset()
{
    const uint64_t read = static_cast<uint64_t>(position() - subsetFrom_);
    if (read <= subsetCharged_)
        return true;
    // Only the bytes beyond what is already charged are priced, so slicing cannot change the
    // total.
    const size_t cost = subsetCost(static_cast<size_t>(read - subsetCharged_));
    subsetCharged_ = read;
    return spend(cost);
}

int64_t ExpatParser::position()
{
    const XML_Index index = XML_GetCurrentByteIndex(P(parser_));
    // A negative index means expat cannot say where it is; the last known position is kept.
    if (index >= 0)
        consumed_ = static_cast<int64_t>(index);
    return consumed_;
}

int ExpatParser::errorCode() const
{
    return parser_ ? static_cast<int>(XML_GetErrorCode(P(parser_))) : 0;
}

unsigned long ExpatParser::line() const
{
    return parser_ ? XML_GetCurrentLineNumber(P(parser_)) : 0;
}

}  // namespace platform::xml
