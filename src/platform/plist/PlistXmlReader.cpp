/*
 * Reads the XML form of a property list with expat, driven by its element, text and entity
 * callbacks. Each opened element pushes a Frame onto a stack, and character data gathers in the
 * top leaf frame. Closing an element pops its frame, charges its cost to the DecodeBudget,
 * converts its text and hands the value to the parent: an array appends it, a dictionary pairs it
 * with the pending key, and the plist frame keeps it as the root. The first failure is kept in
 * failure_ and halts expat, and run reports it once parsing returns.
 */
#include "platform/Base64.h"
#include "platform/plist/PlistDetail.h"
#include "platform/plist/PropertyList.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

using Reason = PlistError::Reason;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimXmlSpace(std::string_view s)
{
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<PlistInteger> parseInteger(std::string_view s)
{
    s = trimXmlSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // Hex is accepted only without a sign and only with digits after the prefix: "0x1F" gives 31,
    // while "-0x1" fails because base 10 stops at the x.
    if (!negative && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // A second sign, as in "+-5", is refused here.
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    if (!negative) return PlistInteger::fromUnsigned(magnitude);
    // The magnitude may reach 2^63: "-9223372036854775808" gives 0 - 2^63, which wraps to
    // INT64_MIN; one more is out of range.
    if (magnitude > std::uint64_t(INT64_MAX) + 1) return std::nullopt;
    return PlistInteger(std::int64_t(0 - magnitude));
}

std::optional<double> parseReal(std::string_view s)
{
    s = trimXmlSpace(s);
    // from_chars takes no leading '+', so one is stripped; "inf" and "nan" are read, as the writer
    // spells them.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    if (std::isnan(d)) return std::numeric_limits<double>::quiet_NaN();  // the text form keeps no payload
    return d;
}

std::optional<QByteArray> parseData(std::string_view s)
{
    std::string compact;
    compact.reserve(s.size());
    for (char c : s)
        if (!isXmlSpace(c)) compact += c;
    // Whitespace anywhere in the text, such as line breaks between base64 lines, is dropped before
    // strict decoding.
    return base64DecodeStrict(compact);
}

// What the values take is charged as each one is finished, before it is made: its slot in its
// container (a dictionary entry with its key), and its characters or bytes.
class XmlPlistParser {
public:
    XmlPlistParser(std::size_t inputBytes, PlistAccount* account) : budget_(plistBudget(inputBytes), account) {}

    PlistResult run(std::string_view bytes)
    {
        // The unique_ptr frees the expat parser on every return path.
        std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                             &XML_ParserFree);
        if (!parser) return PlistError{Reason::malformed};
        parser_ = parser.get();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlPlistParser::onStart, &XmlPlistParser::onEnd);
        XML_SetCharacterDataHandler(parser_, &XmlPlistParser::onText);
        // Nothing is ever declared or loaded: entity declarations stop the parse, external subsets and
        // parameter entities are never read, and a reference to an entity that was not read fails.
        XML_SetEntityDeclHandler(parser_, &XmlPlistParser::onEntityDecl);
        XML_SetSkippedEntityHandler(parser_, &XmlPlistParser::onSkippedEntity);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

        // Feeding 1 MiB at a time keeps each length within int and lets the deadline be checked
        // between chunks.
        constexpr std::size_t chunk = 1 << 20;
        std::size_t at = 0;
        // A do-while, so an empty input still gets one final call with zero bytes, which expat
        // reports as an error.
        do {
            const std::size_t n = std::min(chunk, bytes.size() - at);
            const bool last = at + n == bytes.size();
            // When a handler stopped the parser this call fails, and the handler's reason is
            // reported instead of malformed.
            if (XML_Parse(parser_, bytes.data() + at, int(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
                return PlistError{failure_.value_or(Reason::malformed)};
            if (!budget_.step()) return PlistError{*budget_.failure()};
            at += n;
        } while (at < bytes.size());
        if (failure_) return PlistError{*failure_};
        if (!root_) return PlistError{Reason::malformed};
        return std::move(*root_);
    }

private:
    enum class Kind { Plist, Array, Dict, Key, String, Integer, Real, Date, Data, True, False };

    struct Frame {
        explicit Frame(Kind k) : kind(k) {}
        Kind kind;
        std::string text;                 // leaves
        PlistArray array;                 // Array
        plistdetail::DictBuilder dict;    // Dict
        std::optional<QString> pendingKey;  // Dict: a key waiting for its value
        bool hasValue = false;            // Plist: the one value arrived
    };

    void fail(Reason r)
    {
        if (!failure_) failure_ = r;
        // XML_FALSE makes the stop final rather than resumable; some callbacks may still arrive
        // afterwards, so each handler checks failure_ first.
        XML_StopParser(parser_, XML_FALSE);
    }

    static bool isContainer(Kind k) { return k == Kind::Plist || k == Kind::Array || k == Kind::Dict; }

    static std::optional<Kind> valueKind(std::string_view name)
    {
        static constexpr std::pair<std::string_view, Kind> kinds[] = {
            {"dict", Kind::Dict}, {"array", Kind::Array}, {"string", Kind::String},
            {"integer", Kind::Integer}, {"real", Kind::Real}, {"date", Kind::Date},
            {"data", Kind::Data}, {"true", Kind::True}, {"false", Kind::False},
        };
        for (const auto& [n, k] : kinds)
            if (n == name) return k;
        return std::nullopt;
    }

    void start(std::string_view name)
    {
        if (failure_) return;
        if (!budget_.step()) return fail(*budget_.failure());
        if (stack_.empty()) {
            // Only a plist element may open the document, and only once.
            if (name != "plist" || root_) return fail(Reason::malformed);
            stack_.push_back(Frame{Kind::Plist});
            return;
        }
        Frame& top = stack_.back();
        // Leaf elements such as string or key may not contain elements.
        if (!isContainer(top.kind)) return fail(Reason::malformed);
        // The stack holds the plist frame plus every open element, so with 257 frames on it the
        // next element fails as tooDeep.
        if (stack_.size() > std::size_t(maxPlistDepth)) return fail(Reason::tooDeep);
        if (top.kind == Kind::Plist && top.hasValue) return fail(Reason::malformed);
        // Inside a dictionary, elements must alternate key then value; a second key in a row is
        // not a value kind and fails below.
        if (top.kind == Kind::Dict && !top.pendingKey) {
            if (name != "key") return fail(Reason::malformed);
            stack_.push_back(Frame{Kind::Key});
            return;
        }
        const auto kind = valueKind(name);
        if (!kind) return fail(Reason::malformed);
        stack_.push_back(Frame{*kind});
    }

    void end()
    {
        if (failure_) return;
        // The frame is moved off the stack first, so stack_.back() below is its parent.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (frame.kind == Kind::Plist) {
            if (!frame.hasValue) return fail(Reason::malformed);
            return;
        }
        // A dictionary closed after a key with no value is malformed.
        if (frame.kind == Kind::Dict && frame.pendingKey) return fail(Reason::malformed);
        if (frame.kind == Kind::Key) {
            // The entry, with its key's characters (at most two bytes each for a byte of UTF-8).
            using plistdetail::DecodeBudget;
            // Once the parent already holds 16 entries the builder keeps a key index, so this key
            // is also charged its index cost.
            const bool indexed = stack_.back().dict.size() >= plistdetail::DictBuilder::indexFrom;
            if (!budget_.charge(DecodeBudget::entryCost + (indexed ? DecodeBudget::indexCost : 0)
                                + DecodeBudget::stringCost(frame.text.size())))
                return fail(*budget_.failure());
            stack_.back().pendingKey = QString::fromUtf8(frame.text.data(), qsizetype(frame.text.size()));
            return;
        }
        // A dictionary's value sits in the entry its key paid for.
        const std::size_t slot = stack_.back().kind == Kind::Dict ? 0 : plistdetail::DecodeBudget::valueCost;
        // Charging comes before finish builds the value, so an oversize string or data fails
        // before its memory is allocated.
        if (!budget_.charge(slot + payloadCost(frame))) return fail(*budget_.failure());
        std::optional<PlistValue> value = finish(frame);
        // Text that does not parse for its kind, such as "abc" in an integer, is malformed.
        if (!value) return fail(Reason::malformed);
        deliver(std::move(*value));
    }

    static std::uint64_t payloadCost(const Frame& f)
    {
        if (f.kind == Kind::String) return plistdetail::DecodeBudget::stringCost(f.text.size());
        if (f.kind == Kind::Data) return f.text.size();  // decoded, a little less
        return 0;
    }

    std::optional<PlistValue> finish(Frame& f)
    {
        switch (f.kind) {
        case Kind::Array: return PlistValue(std::move(f.array));
        case Kind::Dict: return PlistValue(f.dict.take());
        case Kind::String: return PlistValue(QString::fromUtf8(f.text.data(), qsizetype(f.text.size())));
        case Kind::True:
        case Kind::False:
            // true and false must be empty apart from whitespace.
            if (!trimXmlSpace(f.text).empty()) return std::nullopt;
            return PlistValue(f.kind == Kind::True);
        case Kind::Integer:
            if (auto i = parseInteger(f.text)) return PlistValue(*i);
            return std::nullopt;
        case Kind::Real:
            if (auto d = parseReal(f.text)) return PlistValue(*d);
            return std::nullopt;
        case Kind::Date:
            if (auto s = plistdetail::parseIsoDate(trimXmlSpace(f.text))) return PlistValue(Date{*s});
            return std::nullopt;
        case Kind::Data:
            if (auto d = parseData(f.text)) return PlistValue(std::move(*d));
            return std::nullopt;
        case Kind::Plist:
        case Kind::Key: break;
        }
        return std::nullopt;
    }

    void deliver(PlistValue value)
    {
        Frame& parent = stack_.back();
        switch (parent.kind) {
        case Kind::Plist:
            parent.hasValue = true;
            root_ = std::move(value);
            return;
        case Kind::Array: parent.array.push_back(std::move(value)); return;
        case Kind::Dict:
            // A repeated key replaces the earlier value in place; pendingKey is cleared so the
            // next element must be a key again.
            parent.dict.set(std::move(*parent.pendingKey), std::move(value));
            parent.pendingKey.reset();
            return;
        default: fail(Reason::malformed);
        }
    }

    void text(std::string_view s)
    {
        if (failure_ || stack_.empty()) return;
        Frame& top = stack_.back();
        // Whitespace between container children is allowed; any other text there is malformed.
        if (isContainer(top.kind)) {
            for (char c : s)
                if (!isXmlSpace(c)) return fail(Reason::malformed);
            return;
        }
        // Expat may split one element's text over several calls, so it is appended.
        top.text.append(s);
    }

    // Attributes are ignored, so the plist element's version is not checked.
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**)
    {
        static_cast<XmlPlistParser*>(self)->start(name);
    }
    static void XMLCALL onEnd(void* self, const XML_Char*) { static_cast<XmlPlistParser*>(self)->end(); }
    static void XMLCALL onText(void* self, const XML_Char* s, int len)
    {
        static_cast<XmlPlistParser*>(self)->text(std::string_view(s, std::size_t(len)));
    }
    static void XMLCALL onEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                     const XML_Char*, const XML_Char*, const XML_Char*)
    {
        // Any entity declaration, even an unused one, refuses the whole input.
        static_cast<XmlPlistParser*>(self)->fail(Reason::refused);
    }
    static void XMLCALL onSkippedEntity(void* self, const XML_Char*, int)
    {
        // A reference expat cannot expand is refused rather than dropped from the text.
        static_cast<XmlPlistParser*>(self)->fail(Reason::refused);
    }

    XML_Parser parser_ = nullptr;
    plistdetail::DecodeBudget budget_;
    std::vector<Frame> stack_;
    std::optional<PlistValue> root_;
    std::optional<Reason> failure_;
};

}  // namespace

PlistResult parseXmlPropertyList(std::string_view bytes, std::size_t limit, PlistAccount* account)
{
    // The size limit is checked before any parser is created.
    if (bytes.size() > limit) return PlistError{Reason::tooLarge};
    // The budget is derived from the input size only, with no references counted.
    return XmlPlistParser(bytes.size(), account).run(bytes);
}

PlistResult parsePropertyList(std::string_view bytes, std::size_t limit, PlistAccount* account)
{
    if (bytes.size() > limit) return PlistError{Reason::tooLarge};
    // Any input beginning with "bplist" goes to the binary reader; everything else is read as XML.
    if (bytes.starts_with("bplist")) return parseBinaryPropertyList(bytes, limit, account);
    return parseXmlPropertyList(bytes, limit, account);
}

std::size_t plistBudget(std::size_t inputBytes, std::size_t references)
{
    // Each term stops at the cap, so their sum cannot wrap.
    const auto capped = [](std::size_t n, std::size_t each) { return n > plistBudgetCap / each ? plistBudgetCap : n * each; };
    const std::size_t held = capped(inputBytes, plistBudgetPerInputByte) + capped(references, plistBudgetPerReference);
    return std::clamp(held, plistBudgetFloor, plistBudgetCap);
}

QString PlistError::sentence() const
{
    // The same sentence is returned for every reason; reason is not consulted.
    return QString::fromUtf8("iPhone 返回的数据无法读取");
}

}  // namespace platform
