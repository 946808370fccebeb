#pragma once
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
// parameter entities are never parsed; and because expat keeps every distinct element and attribute
// name for the parser's whole life, the memory those names take is capped, so a document of endless
// new names can't grow memory without bound. No namespace processing.
class ExpatParser {
public:
    enum class Refusal {
        none,
        entityDeclaration,  // <!ENTITY …> anywhere
        externalDoctype,    // <!DOCTYPE x SYSTEM/PUBLIC …>
        tooManyNames,       // the distinct element/attribute names would take more memory than allowed
    };
    struct Options {
        // What the distinct names may take, counted by nameCost: some 300,000 names of a dozen bytes.
        size_t maxNameMemory = size_t(64) << 20;
        bool wantText = false;
    };

    // The memory one distinct name of `length` bytes is counted as: expat's copy and entry, and ours
    // with its table slots (measured with glibc's allocator, rounded up).
    static constexpr size_t nameCost(size_t length) { return 2 * length + 192; }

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

    // Bytes of the document that expat has consumed so far (start of the token it is waiting on).
    int64_t consumedBytes() const;

    Refusal refusal() const { return refusal_; }
    // expat's own error code (XML_Error) of the failed parse; 0 when none.
    int errorCode() const;
    // The line of the current position (for messages of developer tools only).
    unsigned long line() const;

private:
    struct Callbacks;
    friend struct Callbacks;
    void refuse(Refusal why);
    bool noteName(const char* name);
    bool noteElementName(const char* name);
    bool noteAttributeName(const char* name);

    XmlHandler& handler_;
    Options options_;
    void* parser_ = nullptr;  // XML_Parser
    Refusal refusal_ = Refusal::none;
    bool stopped_ = false;
    // Distinct names seen, as an open-addressed table of indices into `names_`.
    std::vector<std::string> names_;
    std::vector<uint32_t> slots_;
    size_t nameMemory_ = 0;
    // The names of the two elements met last: a document repeats a handful of element names, and a
    // name found here needs no hashing.
    std::string recentElements_[2];
    // expat keeps one copy of each attribute name for the parser's life and always hands out that
    // copy, so a name met before is known by its address alone (open-addressed, null when empty).
    std::vector<const char*> knownAttributes_;
    size_t knownAttributeCount_ = 0;
};

}  // namespace platform::xml
