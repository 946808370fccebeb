#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::xml {

// Follows a document's raw bytes through its markup (comments, CDATA sections, processing instructions,
// the document type with its internal subset, quoted values, tags) far enough to count the attributes of
// each start tag as it streams in, before the XML parser has the tag whole: expat sizes its attribute
// array and makes an attribute id for every name of a tag before telling anyone of it. Also tells the
// document's encoding width as expat detects it (two bytes a character for UTF-16, from a byte-order mark
// or a zero in the first two bytes). A document that is not well formed may be followed wrongly from its
// first fault on, but expat refuses it at that fault, before any tag after it is built.
class StartTagWatch {
public:
    explicit StartTagWatch(size_t maxAttributes) : maxAttributes_(maxAttributes), skipUnits_(5 * (maxAttributes + 1)) {}

    // Follows the next `length` bytes; how many of them may go to the parser: all, or those before the
    // closing quote of a start tag's attribute past the bound. Nothing more may be followed after that.
    size_t follow(const char* data, size_t length);

    // The document is in UTF-16 (known once two bytes have been followed).
    bool wide() const { return width_ == 2; }

private:
    enum class State : uint8_t {
        text, markup, endTag, startTag, instruction, instructionEnd, bang, bangDash, comment, cdata,
        doctype, subset, declaration, doctypeEnd,
    };
    template <typename Unit>
    size_t run(const Unit* units, size_t count);

    size_t maxAttributes_;
    size_t skipUnits_;  // fewer units than this between two "<" hold no tag past the bound
    State state_ = State::text;
    bool inSubset_ = false;
    char16_t quote_ = 0;     // the quote that opened the value being read, or 0
    size_t attributes_ = 0;  // of the start tag being read
    unsigned run_ = 0;       // dashes or brackets just read, towards "-->" or "]]>"
    // 0 until two bytes are known, then 1 or 2 bytes a character.
    int width_ = 0;
    bool bigEndian_ = false;
    unsigned char head_[2] = {};
    size_t headBytes_ = 0;
    bool oddByte_ = false;  // UTF-16: the first byte of a character came last
    unsigned char odd_ = 0;
};

}  // namespace platform::xml
