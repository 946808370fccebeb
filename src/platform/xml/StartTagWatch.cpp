#include "platform/xml/StartTagWatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform::xml {

namespace {

// The position of the first `c` among units [i, n), or n.
size_t find(const unsigned char* units, size_t i, size_t n, char16_t c)
{
    const void* hit = std::memchr(units + i, c, n - i);
    return hit ? size_t(static_cast<const unsigned char*>(hit) - units) : n;
}

size_t find(const char16_t* units, size_t i, size_t n, char16_t c)
{
    while (i < n && units[i] != c)
        ++i;
    return i;
}

// The bytes that end the unquoted stretch of a start tag: a quote or its end.
struct Ends {
    bool at[256] = {};
    constexpr Ends() { at[size_t('"')] = at[size_t('\'')] = at[size_t('>')] = true; }
    bool operator[](unsigned char c) const { return at[c]; }
};
constexpr Ends ends;

}  // namespace

template <typename Unit>
size_t StartTagWatch::run(const Unit* units, size_t n)
{
    // Kept in locals while the units are read, so they stay in registers.
    State state = state_;
    char16_t quote = quote_;
    size_t attributes = attributes_;
    unsigned run = run_;
    bool inSubset = inSubset_;
    size_t i = 0;
    while (i < n) {
        // Most of a document is start tags and text: those skip ahead to what ends them.
        if (state == State::text) {
            i = find(units, i, n, u'<');
            if (i < n) {
                state = State::markup;
                ++i;
                // A tag holds no "<", and each attribute takes at least five units (' a=""'): where the
                // next "<" comes before the bound's worth of units, the tag cannot pass the bound and
                // the watch skips to that "<" at the speed of memchr.
                if (!inSubset && i < n && units[i] != u'!' && units[i] != u'?') {
                    const size_t within = std::min(n, i + skipUnits_);
                    const size_t next = find(units, i, within, u'<');
                    if (next < within) {
                        i = next;
                        state = State::text;
                    }
                }
            }
            continue;
        }
        if (state == State::startTag) {
            if (quote) {
                i = find(units, i, n, quote);
                if (i == n)
                    break;
                quote = 0;
                // Every attribute has exactly one quoted value.
                if (++attributes > maxAttributes_) {
                    n = i;
                    break;
                }
                ++i;
                continue;
            }
            if constexpr (sizeof(Unit) == 1) {
                while (i < n && !ends[units[i]])
                    ++i;
            }
            for (; i < n; ++i) {
                const char16_t c = units[i];
                if (c == u'"' || c == u'\'') {
                    quote = c;
                    ++i;
                    break;
                }
                if (c == u'>') {
                    state = State::text;
                    ++i;
                    break;
                }
            }
            continue;
        }
        const char16_t c = units[i++];
        switch (state) {
        case State::markup:
            if (c == u'!')
                state = State::bang;
            else if (c == u'?')
                state = State::instruction;
            else if (inSubset)
                state = State::subset;
            else if (c == u'/')
                state = State::endTag;
            else {
                state = State::startTag;
                quote = 0;
                attributes = 0;
            }
            break;
        case State::bang:
            quote = 0;
            run = 0;
            if (c == u'-')
                state = State::bangDash;
            else if (c == u'[' && !inSubset)
                state = State::cdata;
            else
                state = inSubset ? State::declaration : State::doctype;
            break;
        case State::bangDash:
            state = State::comment;
            break;
        case State::comment:
            if (c == u'>' && run >= 2)
                state = inSubset ? State::subset : State::text;
            else
                run = c == u'-' ? run + 1 : 0;
            break;
        case State::cdata:
            if (c == u'>' && run >= 2)
                state = State::text;
            else
                run = c == u']' ? run + 1 : 0;
            break;
        case State::instruction:
            if (c == u'?')
                state = State::instructionEnd;
            break;
        case State::instructionEnd:
            if (c == u'>')
                state = inSubset ? State::subset : State::text;
            else if (c != u'?')
                state = State::instruction;
            break;
        case State::endTag:
        case State::doctypeEnd:
            if (c == u'>')
                state = State::text;
            break;
        case State::doctype:
        case State::declaration:
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                state = state == State::doctype ? State::text : State::subset;
            } else if (c == u'[' && state == State::doctype) {
                state = State::subset;
                inSubset = true;
            }
            break;
        case State::subset:
            if (c == u'<') {
                state = State::markup;
            } else if (c == u']') {
                state = State::doctypeEnd;
                inSubset = false;
            }
            break;
        case State::text:
        case State::startTag:
            break;
        }
    }
    state_ = state;
    quote_ = quote;
    attributes_ = attributes;
    run_ = run;
    inSubset_ = inSubset;
    return n;
}

size_t StartTagWatch::follow(const char* data, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t at = 0;
    if (width_ == 0) {
        while (headBytes_ < 2 && at < length)
            head_[headBytes_++] = bytes[at++];
        if (headBytes_ < 2)
            return length;
        // As expat tells: a UTF-16 byte-order mark, or a zero byte (a document begins with "<" or blanks).
        const unsigned b0 = head_[0], b1 = head_[1];
        const bool mark = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE);
        width_ = mark || b0 == 0 || b1 == 0 ? 2 : 1;
        bigEndian_ = b0 == 0xFE || b0 == 0;
        // Two bytes close no attribute's value.
        if (width_ == 1) {
            run(head_, 2);
        } else {
            const char16_t first = bigEndian_ ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
            run(&first, 1);
        }
    }
    if (width_ == 1)
        return at + run(bytes + at, length - at);
    size_t i = at;
    while (i < length) {
        char16_t units[4096];
        size_t count = 0;
        // Where units[0] begins, maybe with its first byte in the last slice.
        const ptrdiff_t start = ptrdiff_t(i) - (oddByte_ ? 1 : 0);
        while (count < std::size(units) && i < length) {
            const unsigned char b = bytes[i++];
            if (!oddByte_) {
                odd_ = b;
                oddByte_ = true;
                continue;
            }
            oddByte_ = false;
            units[count++] = bigEndian_ ? char16_t(odd_ << 8 | b) : char16_t(b << 8 | odd_);
        }
        const size_t stop = run(units, count);
        if (stop < count)
            return size_t(std::max<ptrdiff_t>(0, start + 2 * ptrdiff_t(stop)));
    }
    return length;
}

}  // namespace platform::xml
