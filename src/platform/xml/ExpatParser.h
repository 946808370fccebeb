#pragma once
#include "platform/xml/StartTagWatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::xml {

// What the parser's owner hears about. Every call may stop the parser with ExpatParser::stop().
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `attributes` is a null-terminated list of name, value, name, value, … (values are decoded).
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    // Called only when the parser was made with `wantText`; text may arrive in several pieces.
    virtual void characters(const char* text, int length) { (void)text; (void)length; }
};

// A streaming expat parser that outside files can't turn against us: any entity declaration (general
// or parameter, internal or external) and any document type that names an external subset stop it;
// parameter entities are never parsed. expat keeps every distinct element and attribute name and every
// attribute declaration (with its default) for the parser's whole life, some of the internal subset
// without telling us, and the name of every open tag, so the memory those take is capped, the subset's
// share counted by its bytes as they are read. expat builds a start tag's attributes, an id for each new
// name among them, before telling anyone of the tag, so a tag's attributes are counted in the input
// before it goes to expat, and one past the bound never reaches it. Since expat walks an element's
// declared attributes at each of its start tags and hands the defaulted ones over, that walking, with
// the bytes of the defaults handed over, may not outgrow the document many times: a few bytes of
// declarations can't make each short tag cost thousands of steps or a megabyte of text. What a document
// is charged in all is the same however its input is sliced and whether or not expat defers parsing a
// token until more input arrives. No namespace processing.
class ExpatParser {
public:
    enum class Refusal {
        none,
        entityDeclaration,          // <!ENTITY …> anywhere
        externalDoctype,            // <!DOCTYPE x SYSTEM/PUBLIC …>
        tooMuchKept,                // names, attribute declarations, the internal subset and open tags
                                    // would take more memory than allowed
        tooManyDeclaredAttributes,  // one element has more attribute declarations than allowed
        tooMuchDefaulting,          // the declared attributes walked at start tags, with the bytes of the
                                    // defaults handed over, outgrow the document
        tooManyAttributes,          // one start tag has more attributes than allowed
    };
    struct Options {
        // What the parser keeps until the document ends, counted by nameCost, declarationCost,
        // subsetCost and openTagCost: some 290,000 names of a dozen bytes, a million attribute
        // declarations without defaults, an internal subset of 8 MiB (Health's is under 10 KB), or 96
        // tags nested with names of 350 KB (Health's names are under 100 bytes).
        size_t maxKeptMemory = size_t(64) << 20;
        // Attribute declarations of one element, defaults or not (Health's own elements declare fewer
        // than 30).
        size_t maxDeclaredAttributes = 1024;
        // Attributes of one start tag (Health's own tags carry fewer than 20).
        size_t maxAttributes = 1024;
        bool wantText = false;
    };

    // The memory one distinct name of `length` bytes is counted as: expat's copy in its pool (which
    // grows by doubling, so a long name takes up to twice its length there) and entry, and ours with
    // its table slots (measured with glibc's allocator, rounded up).
    static constexpr size_t nameCost(size_t length) { return 3 * length + 192; }
    // The memory one attribute declaration is counted as, with a default of `defaultLength` bytes or
    // none: expat's entry for it in a doubling array, and the default in its pool (measured up to
    // 1.8 × its length for defaults of megabytes).
    static constexpr size_t declarationCost(size_t defaultLength) { return 64 + 2 * defaultLength; }
    // The memory an internal subset of `length` bytes (from its "[" to the ">" that ends the document
    // type) is counted as, on top of the names and declarations it holds: what expat keeps of it without
    // a handler call. That is an element type for each <!ATTLIST x> without attributes, the attribute
    // names declared after a skipped parameter entity reference, and the values of an enumerated or
    // notation type, gathered until the declaration ends. Measured up to 7.3 bytes a byte for the first
    // and 2.5 for the last; charged as the subset is read, so no one declaration can outgrow the cap.
    static constexpr size_t subsetCost(size_t length) { return 8 * length; }
    // The memory the tags open at one time may take, each counted as one with the dearest element name
    // met: expat keeps an open tag's name as handed over (UTF-8, `nameLength` bytes, in a buffer that
    // grows by doubling) and as read (`rawLength` bytes in the document's encoding: twice the UTF-16
    // characters in a UTF-16 document) in one buffer of the tag, and keeps each tag, buffer and all, for
    // reuse once it closes. So the deepest nesting met, times this for the dearest name met, is what
    // tags can hold.
    static constexpr size_t openTagCost(size_t nameLength, size_t rawLength)
    {
        return nameLength + (rawLength > nameLength ? rawLength : nameLength) + 128;
    }
    // Declared attributes walked at start tags, with the bytes of the defaults handed over, beyond
    // `defaultingPerByte` for each byte of the document before the tag, and this. A record that takes
    // its type, unit, source, device and date from declarations may be given a few times its own bytes.
    static constexpr uint64_t defaultingPerByte = 8;
    static constexpr uint64_t defaultingAllowance = 65536;

    ExpatParser(XmlHandler& handler, Options options);
    explicit ExpatParser(XmlHandler& handler) : ExpatParser(handler, Options{}) {}
    ~ExpatParser();
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    // False when expat could not make a parser (out of memory); nothing else works then.
    bool valid() const { return parser_ != nullptr; }

    // Feeds the next bytes (any length); `final` ends the document. False when the document is
    // malformed, was refused, or was stopped by a handler; the parser is finished then.
    bool parse(const char* data, size_t length, bool final);
    bool finish() { return parse(nullptr, 0, true); }

    // From a handler: stops the parser for good; the current parse() returns false.
    void stop();

    // Bytes of the document that expat had consumed when the last parse() ended (the start of the token
    // it waits on).
    int64_t consumedBytes() const { return consumed_; }

    Refusal refusal() const { return refusal_; }
    // expat's own error code (XML_Error) of the failed parse; 0 when none.
    int errorCode() const;
    // The line of the current position (for messages of developer tools only).
    unsigned long line() const;

private:
    struct Callbacks;
    friend struct Callbacks;
    static constexpr uint32_t refused = UINT32_MAX;
    void refuse(Refusal why);
    bool spend(size_t cost);
    // The index of a distinct name, or `refused`.
    uint32_t noteName(const char* name);
    uint32_t noteName(const char* name, size_t length);
    uint32_t noteElementName(const char* name, size_t length);
    bool noteAttributeName(const char* name);
    bool noteAttributeDeclaration(const char* element, const char* attribute, const char* defaultValue);
    bool noteDefaulting(uint32_t element, const char** attributes);
    bool noteOpenTag(const char* name, size_t nameLength);
    bool chargeSubset();
    // Where expat has got to in the document, as far as it can say; kept for consumedBytes().
    int64_t position();

    XmlHandler& handler_;
    Options options_;
    void* parser_ = nullptr;  // XML_Parser
    Refusal refusal_ = Refusal::none;
    bool stopped_ = false;
    size_t keptMemory_ = 0;
    // Distinct names seen, as an open-addressed table of indices into `names_`; beside each, one more
    // than the index in `declared_` of the element of that name (0 while it has no attribute declared).
    std::vector<std::string> names_;
    std::vector<uint32_t> declaredAt_;
    std::vector<uint32_t> slots_;
    // The number of attribute declarations of each element that has some.
    std::vector<uint32_t> declared_;
    // The two elements met last: a document repeats a handful of element names, and a name found
    // here needs no hashing.
    struct RecentElement {
        std::string name;
        uint32_t index = refused;
    };
    RecentElement recentElements_[2];
    // expat keeps one copy of each attribute name for the parser's life and always hands out that
    // copy, so a name met before is known by its address alone (open-addressed, null when empty).
    std::vector<const char*> knownAttributes_;
    size_t knownAttributeCount_ = 0;
    // Declared attributes walked at start tags so far, with the bytes of the defaults handed over.
    uint64_t defaulting_ = 0;
    // Tags open now, the most ever open at once, and what the dearest element name met costs an open
    // tag (counted when either grows, never given back: expat keeps closed tags for reuse).
    uint32_t depth_ = 0;
    uint32_t deepest_ = 0;
    size_t dearestTag_ = 0;
    StartTagWatch startTags_;
    // The document element has begun: no internal subset can follow.
    bool begun_ = false;
    // Where the internal subset being read began (-1 outside it), and how much of it is charged.
    int64_t subsetFrom_ = -1;
    uint64_t subsetCharged_ = 0;
    // Where expat last said it had got to. It can't say after a call in which it moved its buffer and
    // deferred parsing until more input arrives; it parsed nothing then, so this is still where it is.
    int64_t consumed_ = 0;
};

}  // namespace platform::xml
